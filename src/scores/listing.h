// scores/listing: the score table as --scores prints it: as text for people, or as JSON
// for scripts (docs/scores.md). Reads the table (scores/table_file) and moves nothing:
// a damaged file is only said to be. Called by the start-up.
#pragma once

#include "scores/table.h"

#include <cstdio>
#include <string>

namespace shardfield {

// The table, or why it cannot be given, to out: true when it was given.
bool print_score_table(FILE *out, bool json);

// The text of a table as the listing writes it, for the tests and the page.
std::string table_listing(const score_table &table, bool json);

}  // namespace shardfield
