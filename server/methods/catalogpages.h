// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

namespace server {

class Dispatcher;

/// Adds the new and campaign lists, the announcements, the documents and the
/// published files.
void registerCatalogueMethods(Dispatcher &dispatcher);

} // namespace server
