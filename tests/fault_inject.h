// What the end-to-end tests and the preloaded fault library (fault_inject.cpp)
// agree on: the variables that choose a fault and the text the library shows
// while it holds the printer's open.
#pragma once

#define TITLELIST_FAULT_HOLD_ANNOUNCEMENT "[fault: holding the open of LPT1]"

namespace fault_inject {

inline constexpr const char* kPrinterWrite = "TITLELIST_FAULT_PRINTER_WRITE";
inline constexpr const char* kMemoryFrom = "TITLELIST_FAULT_MEMORY_FROM";
inline constexpr const char* kHoldPrinterOpen = "TITLELIST_FAULT_HOLD_PRINTER_OPEN";
inline constexpr const char* kSignalAfterTcsetattr = "TITLELIST_FAULT_SIGNAL_AFTER_TCSETATTR";
inline constexpr const char* kHoldAnnouncement = TITLELIST_FAULT_HOLD_ANNOUNCEMENT;

}  // namespace fault_inject
