// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once
