// The media library as a host sees it: loaded at run time by its absolute path, its sources made
// and deleted through its exports, or driven by the tests' own host program in a fresh process;
// and the camera files the tests open, made once per test program by the fixture maker.
//
// A program that loads the library must not carry the camera-file messages itself (they would be
// registered twice with the one protobuf run time): tests that load it in-process link none of
// the project's libraries.
#pragma once

#include <dlfcn.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "source.h"

namespace vel_testing {

struct VelMediaLibrary {
    void* handle = nullptr;
    MediaSourceAllocatorFunc allocate = nullptr;
    MediaSourceDeleterFunc destroy = nullptr;
    SetGuiLibraryPathFunc setGuiLibraryPath = nullptr;

    // Loaded once per program.
    static const VelMediaLibrary& Get();
};

// A source made by the library and deleted through it (close, then delete).
using SourceHandle = std::unique_ptr<Source, void (*)(Source*)>;
SourceHandle Allocate(const std::string& path);

// The files of a fixture set ("merged", "two", "twocut", "arc2", "arc2case27", "photo", "photo27",
// "photo24", "sound", "odd", "damaged", "missing"; see VelMediaFixtures.h), lens 0
// first.
const std::vector<std::string>& Fixture(const std::string& name);
inline const std::string& FixturePath(const std::string& name) { return Fixture(name).front(); }

std::string LibraryPath();

// Runs the tests' host program with the arguments after the library, in the environment changed by
// `env` ("NAME=value" sets, a bare "NAME" removes); both output streams and the exit code.
std::string RunHost(const std::vector<std::string>& env, const std::vector<std::string>& args, int* code);

}  // namespace vel_testing
