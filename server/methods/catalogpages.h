// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

namespace server {

class Dispatcher;

/// Adds the new and campaign lists, the announcements and the documents.
void registerCatalogueMethods(Dispatcher &dispatcher);

} // namespace server
