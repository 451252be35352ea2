#include "app/list_run.h"

#include "listing/title_list.h"
#include "runtime/console.h"
#include "runtime/printer.h"
#include "tables/reference_tables.h"

namespace app {

void RunTitleList() {
  // Kept until the program ends; nothing returns their memory.
  tables::ReferenceTables t;
  for (size_t i = 0; i < tables::kTableCount; ++i) {
    runtime::ShowLine(tables::kLoadOrder[i]->loading_message);
    t[i] = tables::LoadTable(*tables::kLoadOrder[i]);
  }
  runtime::ShowLine("Drucken...");
  listing::PrintTitleList(runtime::Printer(), t);
}

}  // namespace app
