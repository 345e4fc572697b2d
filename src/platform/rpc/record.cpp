// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "platform/rpc/record.h"

namespace rpc {

int RecordMeta::indexOf(QLatin1StringView name) const
{
    for (size_t i = 0; i < fields.size(); ++i) {
        if (name == QLatin1StringView(fields[i].name))
            return int(i);
    }
    return -1;
}

} // namespace rpc
