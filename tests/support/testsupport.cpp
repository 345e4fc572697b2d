// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "support/testsupport.h"
