// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once
// Shared test helpers: the server fixture, dialog answerers and fakes.

#include "support/serverfixture.h"
