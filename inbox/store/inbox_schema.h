#pragma once
// The inbox database's layout, one migration per version: a database made
// by an older tyx-inbox is brought up to this one's, step by step, in one
// transaction; PRAGMA user_version says which steps it has had.
#include "inbox/store/sqlite_database.h"

namespace tyx::inbox {

// "TyXI": PRAGMA application_id, which tells an inbox from other SQLite files.
inline constexpr std::int64_t kInboxApplicationId = 0x54795849;

// The version this tyx-inbox writes.
int LatestSchemaVersion();

// Takes the database to the latest version: WAL for readers beside a writer,
// then every missing step. Throws InboxError (Damaged) for a database that
// is not an inbox or that a newer tyx-inbox made.
void Migrate(Database& database);

}  // namespace tyx::inbox
