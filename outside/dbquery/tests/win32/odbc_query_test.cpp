// "ODBC" queries over the SQLite driver of the machine's driver manager: a
// SELECT delivers its first row's column; anything but one SELECT is refused;
// a password never reaches a description. Also the pane's Fetch.
#include <gtest/gtest.h>

#include <windows.h>

#include <sql.h>
#include <sqlext.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "../query_support.h"
#include "td_testsupport.h"

using namespace dbqtest;

namespace {

// The host path of a file of the prefix (the driver is a host library).
std::string hostPath(const std::string& windowsPath) {
    using ToUnix = char* (*)(const wchar_t*);
    // Wine's kernel32 exports this function and Windows' own does not, so it is looked up at run
    // time; without it the path is used unchanged.
    auto toUnix = reinterpret_cast<ToUnix>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (!toUnix) return windowsPath;
    // Widens byte by byte, which is right for ASCII paths.
    std::wstring w(windowsPath.begin(), windowsPath.end());
    char* u = toUnix(w.c_str());
    if (!u) return windowsPath;
    std::string s = u;
    // Wine allocates the returned path on the process heap, so it is copied and then freed there.
    HeapFree(GetProcessHeap(), 0, u);
    return s;
}

// Runs statements over a writable connection of the test's own.
bool runStatements(const std::string& connection, std::initializer_list<const char*> statements) {
    // The library's own connections are read-only, so the table has to be made through this
    // separate one.
    SQLHENV env = nullptr;
    SQLHDBC dbc = nullptr;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    std::string in = connection;
    SQLRETURN r = SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(in.data()), SQLSMALLINT(in.size()),
                                   nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    bool ok = SQL_SUCCEEDED(r);
    // Stops at the first statement that fails; a failed connection runs none. The handles are
    // freed in either case.
    for (const char* s : statements) {
        if (!ok) break;
        SQLHSTMT st = nullptr;
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st);
        std::string text = s;
        ok = SQL_SUCCEEDED(SQLExecDirect(st, reinterpret_cast<SQLCHAR*>(text.data()), SQLINTEGER(text.size())));
        SQLFreeHandle(SQL_HANDLE_STMT, st);
    }
    if (SQL_SUCCEEDED(r)) SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return ok;
}

class DbqueryOdbc : public ::testing::Test {
protected:
    void SetUp() override {
        // The mixed-case "Database" passes the library's key check, which ignores case.
        connection = "DRIVER=SQLite3;Database=" + hostPath(dir.file("scores.db"));
        // A skip in SetUp also skips the test body, so a machine without the driver reports these
        // tests as skipped and not as failed.
        if (!runStatements(connection, {"CREATE TABLE scores(team TEXT, points INTEGER)",
                                        "INSERT INTO scores VALUES('red', 12)",
                                        "INSERT INTO scores VALUES('blue;green', 7)"}))
            GTEST_SKIP() << "the SQLite ODBC driver is not installed (tools/setup installs it)";
    }
    td_test::TempDir dir;
    std::string connection;
};

TEST_F(DbqueryOdbc, ASelectDeliversTheFirstRowsColumn) {
    struct Case {
        const char *statement, *column, *want;
    } cases[] = {
        {"SELECT points FROM scores WHERE team = 'red'", "", "12"},
        {"select team, points from scores order by points", "2", "7"},
        {"SELECT team, points FROM scores ORDER BY points", "POINTS", "7"},
        {"  SELECT team FROM scores WHERE team = 'blue;green'", "1", "blue;green"},  // ';' inside quotes
        {"SELECT points FROM scores WHERE team = 'none'", "", "<none>"},            // no row
        {"SELECT points FROM scores", "3", "<none>"},                               // no such column
    };
    for (const Case& c : cases) {
        const uint32_t q = Description("ODBC", connection, c.statement, c.column).open();
        ASSERT_NE(q, 0u) << c.statement;
        // An ODBC source reports a change at every poll, before and after a fetch alike.
        EXPECT_EQ(DbqChanged(q, 0), 1);
        EXPECT_EQ(fetch(q), c.want) << c.statement;
        EXPECT_EQ(DbqChanged(q, 0), 1);  // the engine compares values
        DbqClose(q);
    }
}

TEST_F(DbqueryOdbc, AnythingButOneSelectIsRefused) {
    // Each text breaks one rule: a first word other than SELECT (WITH and the empty text
    // included), a semicolon outside quotes even at the very end, or a quote left open.
    for (const char* statement : {"UPDATE scores SET points = 0", "DELETE FROM scores",
                                  "SELECT 1; DELETE FROM scores", "SELECT 1;", "select 1 ; drop table scores",
                                  "WITH x AS (SELECT 1) SELECT * FROM x", "INSERT INTO scores VALUES('x', 1)",
                                  "SELECT 'open quote", ""}) {
        EXPECT_EQ(Description("ODBC", connection, statement).open(), 0u) << statement;
    }
    // Nothing ran: the table is as it was.
    const uint32_t q = Description("ODBC", connection, "SELECT COUNT(*) FROM scores WHERE points > 0").open();
    // Both original rows have points above 0. The UPDATE would have made this 0, a DELETE would
    // have lowered it, and the INSERT would have made it 3.
    EXPECT_EQ(fetch(q), "2");
    DbqClose(q);
}

TEST_F(DbqueryOdbc, APasswordIsKeptOutOfTheDescription) {
    // The semicolon inside the braces belongs to the password. A split at every semicolon would
    // leave "x}" behind as an attribute of its own.
    const std::string withPassword = connection + ";PWD={s3cret;x};UID=me";
    const uint32_t q = Description("ODBC", withPassword, "SELECT points FROM scores WHERE team='red'").open();
    ASSERT_NE(q, 0u);
    EXPECT_EQ(fetch(q), "12");
    QueryDescription* d = DbqGetDescription(q, 0);
    ASSERT_NE(d, nullptr);
    const std::string stored = d->strings[1];
    EXPECT_EQ(stored.find("PWD"), std::string::npos) << stored;
    EXPECT_EQ(stored.find("s3cret"), std::string::npos) << stored;
    // Only the password is removed; the attribute that follows it stays.
    EXPECT_NE(stored.find("UID=me"), std::string::npos);
    // The stored description opens again in this process.
    const uint32_t again = DbqOpen(d, DBQ_NO_PROMPT);
    // The description has no password, yet opening works: the first open remembered it under the
    // same stripped connection text.
    EXPECT_EQ(fetch(again), "12");
    DbqFreeDescription(d, 0);
    DbqClose(q);
    DbqClose(again);
}

TEST_F(DbqueryOdbc, AConnectionThatFailsIsNoQuery) {
    // The key names and the statement both pass the library's checks, so it is the failed
    // connection that gives 0.
    EXPECT_EQ(Description("ODBC", "DRIVER=No Such Driver;Database=x", "SELECT 1").open(), 0u);
}

// A page's connection string names where the data is and who reads it; a key that
// makes the driver load a library (or read or write other files) is refused before
// the driver manager sees the string.
class DataSourceConnection : public DbqueryOdbc {};

TEST_F(DataSourceConnection, RefusesDriverKeysThatLoadCode) {
    const std::string library = hostPath(dir.file("extension.so"));
    writeFile(dir.file("extension.so"), "not a library");
    // The third case shows that spaces around a key and its case do not matter. The refused ones
    // include a harmless-looking Timeout, because the rule is a list of accepted keys and not of
    // forbidden ones.
    struct { std::string extra; bool opens; } cases[] = {
        {"", true},
        {";UID=me", true},
        {"; database =" + hostPath(dir.file("scores.db")), true},
        {";LoadExt=" + library, false},
        {"; loadext = {" + library + "}", false},
        {";Timeout=1000", false},
        {";FILEDSN=" + hostPath(dir.file("other.dsn")), false},
        {";SAVEFILE=" + hostPath(dir.file("saved.dsn")), false},
    };
    for (auto& c : cases) {
        const uint32_t q = Description("ODBC", connection + c.extra, "SELECT points FROM scores WHERE team='red'").open();
        EXPECT_EQ(q != 0, c.opens) << c.extra;
        if (q) {
            // An accepted extra key must leave the query working, not merely opened.
            EXPECT_EQ(fetch(q), "12");
            DbqClose(q);
        }
    }
    // The driver manager writes the SAVEFILE target after a successful connection, so a missing
    // file shows that the string never reached it.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "saved.dsn"));
}

// ---- the pane ----

intptr_t g_fetched = 0;
LRESULT CALLBACK parentProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == DBQ_PANE_FETCH) {
        // Records the handle from lParam but fetches nothing, so the test sees just what the pane
        // sends.
        g_fetched = lp;
        return 0;
    }
    return DefWindowProcA(w, m, wp, lp);
}

TEST(DbqueryPane, FetchSendsTheShownQueryToTheParent) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = parentProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "DbqPaneParent";
    RegisterClassA(&wc);
    HWND parent = CreateWindowExA(0, wc.lpszClassName, "", WS_OVERLAPPED, 0, 0, 400, 300, nullptr, nullptr,
                                  wc.hInstance, nullptr);
    td_test::TempDir dir;
    writeFile(dir.file("v.txt"), "5\n");
    const uint32_t q = Description("FILE", dir.file("v.txt")).open();
    HWND pane = static_cast<HWND>(DbqCreatePane(parent, 120, 0, 160));
    ASSERT_NE(pane, nullptr);
    // 1106 is the Fetch button and 1101, used below, the field with the tag's name.
    HWND fetchButton = GetDlgItem(pane, 1106);
    EXPECT_FALSE(IsWindowEnabled(fetchButton));  // no query shown yet
    // The pane copies 75 bytes whatever the length of the name, so the record is given its full
    // size and not just that of "Score".
    char record[76] = "Score";
    DbqTagSelection selection{};
    selection.tagId = 7;
    selection.tagRecord = record;
    // Sent from the thread that owns the pane, which is the condition for the pane to follow the
    // selection's address.
    SendMessageA(pane, DBQ_PANE_SHOW_TAG, WPARAM(&selection), LPARAM(q));
    char shown[80] = {};
    GetDlgItemTextA(pane, 1101, shown, sizeof shown);
    EXPECT_STREQ(shown, "Score");
    EXPECT_TRUE(IsWindowEnabled(fetchButton));
    // Imitates a click: the pane looks at the control number in the low word and then notifies its
    // parent before this call returns.
    SendMessageA(pane, WM_COMMAND, MAKEWPARAM(1106, BN_CLICKED), LPARAM(fetchButton));
    EXPECT_EQ(g_fetched, intptr_t(q));
    // A closed query: the pane shows none and sends nothing.
    DbqClose(q);
    // Cleared so that the handle recorded by the first click cannot be mistaken for a new message.
    g_fetched = 0;
    // The handle is now stale, so the pane finds no fields for it and stores 0; the click that
    // follows then does nothing.
    SendMessageA(pane, DBQ_PANE_SHOW_TAG, WPARAM(&selection), LPARAM(q));
    SendMessageA(pane, WM_COMMAND, MAKEWPARAM(1106, BN_CLICKED), LPARAM(fetchButton));
    EXPECT_EQ(g_fetched, 0);
    DbqDestroyPane();
    EXPECT_FALSE(IsWindow(pane));
    DestroyWindow(parent);
}

}  // namespace
