// The database's address as the server shows it: never its password.
#include <gtest/gtest.h>

#include <string>

#include "app/server/postgres_store.hpp"

namespace zumplek {
namespace {

TEST(PostgresAddress, IsShownWithoutItsPassword) {
    const std::pair<std::string, std::string> cases[] = {
        {"postgresql://tanar:titok@db.iskola.hu/zumplek",
         "postgresql://tanar:***@db.iskola.hu/zumplek"},
        {"postgresql://tanar:ti:tok@db:5432/z", "postgresql://tanar:***@db:5432/z"},
        {"postgresql://tanar@db/zumplek", "postgresql://tanar@db/zumplek"},
        {"postgresql://db:5432/zumplek", "postgresql://db:5432/zumplek"},
        {"postgresql:///zumplek?host=/run/postgresql",
         "postgresql:///zumplek?host=/run/postgresql"},
        {"postgresql://db/zumplek?password=titok", "postgresql://db/zumplek?password=***"},
        {"postgres://u:a@db/z?sslmode=require&password=b&x=1",
         "postgres://u:***@db/z?sslmode=require&password=***&x=1"},
        {"host=db dbname=zumplek", "host=db dbname=zumplek"},
    };
    for (const auto& [address, shown] : cases) EXPECT_EQ(shown_postgres_address(address), shown);
}

}  // namespace
}  // namespace zumplek
