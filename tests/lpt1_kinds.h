// The kinds of LPT1 that the tests of the printer's open, of the program on
// its terminal and of zkt check each go through, made in one way for all of
// them. Each makes LPT1 in `dir` and returns false where that cannot be
// arranged here (no block device to link to, not root).
#pragma once

#include <sys/types.h>

#include <filesystem>

namespace lpt1_kinds {

namespace fs = std::filesystem;

// A user that no test runs as, for entries that belong to someone else.
inline constexpr uid_t kSomeoneElse = 4242;

bool PlainFile(const fs::path& dir);  // holds "earlier printout\r\n"
bool ReadOnlyFile(const fs::path& dir);
bool Folder(const fs::path& dir);
bool NamedPipe(const fs::path& dir);
bool Socket(const fs::path& dir);
bool LinkTo(const fs::path& dir, const fs::path& target);
// A link into a folder that exists, to a name that does not.
bool DanglingLinkIntoAFolder(const fs::path& dir);  // dir/folder/lp0
// A link into a folder that does not exist, as to an unplugged printer.
bool DanglingLinkIntoAMissingFolder(const fs::path& dir);  // dir/missing/lp0
bool LinkToABlockDevice(const fs::path& dir);

// Gives `entry` (not followed if it is a link) to kSomeoneElse; root only.
bool GiveAway(const fs::path& entry);

}  // namespace lpt1_kinds
