// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QString>

/// The distributor's address and contact lines under the sign-in form, one
/// line per row. Kept here alone so a change of address is one edit.
QString DistributorAddressText();
