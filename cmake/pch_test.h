// The shared headers plus the test framework, compiled once for every test program.
#pragma once
#include "pch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
