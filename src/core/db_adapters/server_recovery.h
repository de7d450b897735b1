#pragma once
// What the program needs to get over a database server lost while it runs:
// whether its own server process has ended, whether the server answers
// now, and a fresh connection (which starts the own server again).

namespace varnek::db {

class BaseDBAdapter;

// The program's own server (the MariaDB adapter's) was started and has
// ended by itself since; false for any other adapter.
bool own_server_lost(BaseDBAdapter& adapter);

// Whether the server answers a trivial query now (connecting when needed).
bool server_answers(BaseDBAdapter& adapter);

// Drops the pool and what is left of the own server, then connects anew,
// which starts the own server again. Throws when the connect fails.
void reconnect_database(BaseDBAdapter& adapter);

}  // namespace varnek::db
