// Headers that nearly every test program includes, compiled once per build
// instead of once per test file: GoogleTest and the Qt widget headers are
// most of what a test file costs to compile.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>
