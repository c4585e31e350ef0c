#pragma once
// The baseline's own MariaDB session: the client library alone, no layer of
// ours, with the same character set the runtime asks for.

#include "platform/sql/MariaDbConnection.h"

#include <mysql.h>

#include <cstdio>

namespace kestro::bench {

// nullptr (with the reason on stderr) when the session cannot be opened.
inline MYSQL* openBareMySql(const sql::MySqlConnectParams& p)
{
    MYSQL* m = mysql_init(nullptr);
    mysql_optionsv(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    if (!mysql_real_connect(m, p.host.toUtf8().constData(), p.user.toUtf8().constData(),
                            p.password.toUtf8().constData(), p.database.toUtf8().constData(), p.port, nullptr, 0)) {
        std::fprintf(stderr, "bare MariaDB session: %s\n", mysql_error(m));
        mysql_close(m);
        return nullptr;
    }
    return m;
}

} // namespace kestro::bench
