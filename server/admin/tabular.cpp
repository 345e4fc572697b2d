// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "server/admin/tabular.h"

#include "server/store/error.h"

namespace server::admin {

namespace {

ServerError asServerError(const tablefile::TableError &e)
{
    return ServerError(e.message(), QStringLiteral("EBadRequest"));
}

// The shared reader, its refusals while rows are read raised as the
// server's errors too.
class ServerTable : public TableSource
{
public:
    explicit ServerTable(std::unique_ptr<TableSource> inner) : m_inner(std::move(inner))
    {
        m_header = m_inner->header();
        m_headerLine = m_inner->headerLine();
        m_decimal = m_inner->decimal();
        m_describe = m_inner->describe();
    }

    bool next(SourceRow &row) override
    {
        try {
            return m_inner->next(row);
        } catch (const tablefile::TableError &e) {
            throw asServerError(e);
        }
    }

private:
    std::unique_ptr<TableSource> m_inner;
};

} // namespace

std::unique_ptr<TableSource> openTable(const QString &path, const ReadOptions &options)
{
    try {
        return std::make_unique<ServerTable>(tablefile::openTableFile(path, options));
    } catch (const tablefile::TableError &e) {
        throw asServerError(e);
    }
}

} // namespace server::admin
