// "ODBC" sources through the platform's driver manager: a read-only
// connection made without prompting, one SELECT run at each fetch, the value
// the first row's column (a 1-based number or a name; 1 when empty) as text.
// The driver answers nothing about changes: every poll may see one.
#include <windows.h>

#include <sql.h>
#include <sqlext.h>

#include <cctype>
#include <vector>

#include "dbquery.h"
#include "dbquery_internal.h"

namespace dbq {
namespace {

// Runs a stored SELECT through ODBC and returns one column of its first row as text. A static
// initializer registers openOdbc as the factory; it builds an OdbcSource and connects it, and the
// connection then stays open for the life of the object. Each fetch uses a statement handle of its
// own and frees it before returning. Success with extra information counts as success throughout,
// which also lets shortened values pass.
bool ok(SQLRETURN r) { return r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO; }

// Reads only the first diagnostic record, and falls back to a fixed sentence when there is none.
std::string diagnostic(SQLSMALLINT type, SQLHANDLE h) {
    SQLCHAR state[6] = {}, text[512] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT n = 0;
    if (ok(SQLGetDiagRec(type, h, 1, state, &native, text, sizeof text, &n))) return reinterpret_cast<char*>(text);
    return "The database gave no reason.";
}

class OdbcSource : public Source {
public:
    // Handles are released from the inside out: the connection is closed, then freed, and the
    // environment goes last.
    ~OdbcSource() override {
        if (dbc_) {
            SQLDisconnect(dbc_);
            SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
        }
        if (env_) SQLFreeHandle(SQL_HANDLE_ENV, env_);
    }

    bool connect(const Fields& f, const std::string& password, std::string& error) {
        statement_ = f.row;
        column_ = f.column;
        // The order is fixed by ODBC: the version must be set on the environment before a
        // connection handle can be allocated from it.
        if (!ok(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_)) ||
            !ok(SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0)) ||
            !ok(SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_))) {
            error = "The driver manager cannot be used.";
            return false;
        }
        // Read-only before the connection is made; a driver that refuses it is not used.
        if (!ok(SQLSetConnectAttr(dbc_, SQL_ATTR_ACCESS_MODE, reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY), 0))) {
            error = "The connection cannot be made read-only: " + diagnostic(SQL_HANDLE_DBC, dbc_);
            return false;
        }
        std::string in = f.source;
        // The braces keep a semicolon inside the password from ending the attribute: "a;b" is sent
        // as PWD={a;b}. StripPassword has removed any braces that came with it.
        if (!password.empty()) in += ";PWD={" + password + "}";
        std::vector<SQLCHAR> out(1024);
        SQLSMALLINT outLength = 0;
        SQLRETURN r = SQLDriverConnect(dbc_, nullptr, reinterpret_cast<SQLCHAR*>(in.data()), SQLSMALLINT(in.size()),
                                        out.data(), SQLSMALLINT(out.size()), &outLength, SQL_DRIVER_NOPROMPT);
        if (!ok(r)) {
            error = diagnostic(SQL_HANDLE_DBC, dbc_);
            // Freed and set to null here, so the destructor does not disconnect a connection that
            // was never made.
            SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
            dbc_ = nullptr;
            return false;
        }
        return true;
    }

    bool fetch(std::string& value) override {
        // Checked again right before running, so the rule does not depend on how the statement got
        // here.
        if (!SqlIsSingleSelect(statement_)) return false;
        SQLHSTMT st = nullptr;
        if (!ok(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &st))) return false;
        bool got = false;
        std::string s = statement_;
        if (ok(SQLExecDirect(st, reinterpret_cast<SQLCHAR*>(s.data()), SQLINTEGER(s.size())))) {
            const SQLUSMALLINT c = columnNumber(st);
            // Column 0 means no such column, in which case no row is read.
            if (c > 0 && ok(SQLFetch(st))) {
                char buffer[DBQ_VALUE_CHARS + 1] = {};
                SQLLEN length = 0;
                // A value longer than DBQ_VALUE_CHARS is cut to fit, and the driver reports that
                // as success with information.
                SQLRETURN r = SQLGetData(st, c, SQL_C_CHAR, buffer, sizeof buffer, &length);
                if (ok(r)) {
                    // A NULL counts as a fetched, empty value, unlike a missing row, which makes
                    // the fetch fail.
                    value = length == SQL_NULL_DATA ? std::string() : std::string(buffer);
                    got = true;
                }
            }
        }
        SQLFreeHandle(SQL_HANDLE_STMT, st);
        return got;
    }
    bool changed() override { return true; }

private:
    // The column of the result: a number, or the first whose name matches.
    SQLUSMALLINT columnNumber(SQLHSTMT st) {
        SQLSMALLINT count = 0;
        if (!ok(SQLNumResultCols(st, &count)) || count < 1) return 0;
        if (column_.empty()) return 1;
        // At most five digits keeps std::stoi within range; a longer run of digits is looked up as
        // a name.
        bool digits = column_.size() <= 5;
        for (char ch : column_) digits = digits && std::isdigit(uint8_t(ch));
        if (digits) {
            const int n = std::stoi(column_);
            // With two columns, "2" gives 2, while "0" and "3" give 0.
            return n >= 1 && n <= count ? SQLUSMALLINT(n) : 0;
        }
        for (SQLUSMALLINT k = 1; k <= SQLUSMALLINT(count); ++k) {
            SQLCHAR name[256] = {};
            SQLSMALLINT nameLength = 0, type = 0, digitsOut = 0, nullable = 0;
            SQLULEN size = 0;
            if (ok(SQLDescribeCol(st, k, name, sizeof name, &nameLength, &type, &size, &digitsOut, &nullable)) &&
                EqualNoCase(column_, reinterpret_cast<char*>(name)))
                return k;
        }
        return 0;
    }

    SQLHENV env_ = nullptr;
    SQLHDBC dbc_ = nullptr;
    std::string statement_, column_;
};

std::unique_ptr<Source> openOdbc(const Fields& f, const std::string& password, std::string& error) {
    auto s = std::make_unique<OdbcSource>();
    // On failure the object is destroyed here, releasing whatever handles connect had allocated.
    if (!s->connect(f, password, error)) return nullptr;
    return s;
}

// Initializing this constant registers the factory when the module is loaded; its value has no
// other use.
const bool g_installed = (SetOdbcFactory(openOdbc), true);

}  // namespace
}  // namespace dbq
