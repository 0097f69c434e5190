// Forced into every engine source file (-include, see cmake/engine_boundary.cmake): the engine
// reaches files, the clock, the environment and other programs only through platform/, so that
// tests can run it without a system and the --speed option and the virtual clock reach every
// wait. Using one of the names below in engine code fails the build with a note on what to use.
//
// Two mechanisms, chosen so that members and locals of the same names stay legal:
// - C library functions are redeclared "unavailable": only a use of that very function fails
//   (a call, std::time, &fopen), never a method called time() or a variable called clock.
//   Clang checks the declaration a using-declaration found, so each one is redeclared before
//   the <cxxx> header that brings it into std.
// - Names of the C++ library (and nanosleep) are macros that raise "#pragma GCC error" and then
//   stand for themselves, so every use of these rare names fails. Every standard header that
//   mentions them is included first: one included later is skipped by its include guard.
#pragma once

// The hints are plain words, made into one string here (the pragma takes a single literal).
// Compilers older than GCC 12 know no "unavailable"; there the build fails only with -Werror.
#define NVQ_FORBIDDEN_STRING(...) #__VA_ARGS__
#if defined(__clang__) || (defined(__GNUC__) && __GNUC__ >= 12)
#define NVQ_FORBIDDEN_CALL(...) __attribute__((unavailable(NVQ_FORBIDDEN_STRING(__VA_ARGS__))))
#else
#define NVQ_FORBIDDEN_CALL(...) __attribute__((deprecated(NVQ_FORBIDDEN_STRING(__VA_ARGS__))))
#endif

#define NVQ_HINT_FILES engine code reads and writes files through platform/files.h (readWholeFile, writeFileSafely, OutputFile)
#define NVQ_HINT_PROCESS engine code starts programs only through platform/process.h (runProcess, never a shell)
#define NVQ_HINT_SETTINGS engine code reads no environment: settings come from the configuration and platform/settings_store.h
#define NVQ_HINT_CLOCK engine time comes from platform/clock.h: nowMs() for timers, wallMs() for real-time limits, localNow() for the date, epochMs() for seeds
#define NVQ_HINT_SLEEP engine code waits through platform/clock.h (sleepMs, waitForMs), which follow the speed factor and the virtual clock

// glibc's declarations are matched exactly: noexcept where it says __THROW, none where it says
// nothing. Some come before their own header: the environment (the C++ <stdlib.h> brings it into
// std before declaring it), the sleeps (several headers bring in <unistd.h>) and fread (which
// <stdio.h> defines inline under _FORTIFY_SOURCE).
#include <features.h>
#include <stddef.h>
#include <bits/types/FILE.h>

extern "C" {
char* getenv(const char*) __THROW NVQ_FORBIDDEN_CALL(NVQ_HINT_SETTINGS);
char* secure_getenv(const char*) __THROW NVQ_FORBIDDEN_CALL(NVQ_HINT_SETTINGS);
int setenv(const char*, const char*, int) __THROW NVQ_FORBIDDEN_CALL(NVQ_HINT_SETTINGS);
int unsetenv(const char*) __THROW NVQ_FORBIDDEN_CALL(NVQ_HINT_SETTINGS);
int putenv(char*) __THROW NVQ_FORBIDDEN_CALL(NVQ_HINT_SETTINGS);
int clearenv() __THROW NVQ_FORBIDDEN_CALL(NVQ_HINT_SETTINGS);
int system(const char*) NVQ_FORBIDDEN_CALL(NVQ_HINT_PROCESS);
unsigned int sleep(unsigned int) NVQ_FORBIDDEN_CALL(NVQ_HINT_SLEEP);
int usleep(unsigned int) NVQ_FORBIDDEN_CALL(NVQ_HINT_SLEEP);
size_t fread(void*, size_t, size_t, FILE*) NVQ_FORBIDDEN_CALL(NVQ_HINT_FILES);
}

// The others after their C header, so that they precede only the <cxxx> header.
#include <stdio.h>
#include <time.h>

extern "C" {
FILE* fopen(const char*, const char*) NVQ_FORBIDDEN_CALL(NVQ_HINT_FILES);
FILE* freopen(const char*, const char*, FILE*) NVQ_FORBIDDEN_CALL(NVQ_HINT_FILES);
FILE* fdopen(int, const char*) __THROW NVQ_FORBIDDEN_CALL(NVQ_HINT_FILES);
int fclose(FILE*) NVQ_FORBIDDEN_CALL(NVQ_HINT_FILES);
size_t fwrite(const void*, size_t, size_t, FILE*) NVQ_FORBIDDEN_CALL(NVQ_HINT_FILES);
FILE* popen(const char*, const char*) NVQ_FORBIDDEN_CALL(NVQ_HINT_PROCESS);
int pclose(FILE*) NVQ_FORBIDDEN_CALL(NVQ_HINT_PROCESS);
time_t time(time_t*) __THROW NVQ_FORBIDDEN_CALL(NVQ_HINT_CLOCK);
clock_t clock() __THROW NVQ_FORBIDDEN_CALL(NVQ_HINT_CLOCK);
int clock_gettime(clockid_t, struct timespec*) __THROW NVQ_FORBIDDEN_CALL(NVQ_HINT_CLOCK);
int timespec_get(struct timespec*, int) __THROW NVQ_FORBIDDEN_CALL(NVQ_HINT_CLOCK);
struct tm* localtime(const time_t*) __THROW NVQ_FORBIDDEN_CALL(NVQ_HINT_CLOCK);
struct tm* localtime_r(const time_t*, struct tm*) __THROW NVQ_FORBIDDEN_CALL(NVQ_HINT_CLOCK);
}

// Every standard header that mentions the C++ names below.
#include <barrier>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <future>
#include <latch>
#include <mutex>
#include <semaphore>
#include <shared_mutex>
#include <stop_token>
#include <thread>

#define NVQ_FORBIDDEN_PRAGMA(...) _Pragma(#__VA_ARGS__)
#define NVQ_FORBIDDEN_ERROR(text) NVQ_FORBIDDEN_PRAGMA(GCC error text)
#define NVQ_FORBIDDEN_NAME(name, ...) NVQ_FORBIDDEN_ERROR(NVQ_FORBIDDEN_STRING(__VA_ARGS__)) name

#define system_clock NVQ_FORBIDDEN_NAME(system_clock, std::chrono::system_clock: NVQ_HINT_CLOCK)
#define steady_clock NVQ_FORBIDDEN_NAME(steady_clock, std::chrono::steady_clock: NVQ_HINT_CLOCK)
#define high_resolution_clock NVQ_FORBIDDEN_NAME(high_resolution_clock, std::chrono::high_resolution_clock: NVQ_HINT_CLOCK)
#define file_clock NVQ_FORBIDDEN_NAME(file_clock, std::chrono::file_clock: NVQ_HINT_CLOCK)
// A macro, not a redeclaration: the library's own atomic waits sleep through it.
#define nanosleep NVQ_FORBIDDEN_NAME(nanosleep, nanosleep: NVQ_HINT_SLEEP)
#define sleep_for NVQ_FORBIDDEN_NAME(sleep_for, std::this_thread::sleep_for: NVQ_HINT_SLEEP)
#define sleep_until NVQ_FORBIDDEN_NAME(sleep_until, std::this_thread::sleep_until: NVQ_HINT_SLEEP)
#define ifstream NVQ_FORBIDDEN_NAME(ifstream, std::ifstream: NVQ_HINT_FILES)
#define ofstream NVQ_FORBIDDEN_NAME(ofstream, std::ofstream: NVQ_HINT_FILES)
#define fstream NVQ_FORBIDDEN_NAME(fstream, std::fstream: NVQ_HINT_FILES)
#define wifstream NVQ_FORBIDDEN_NAME(wifstream, std::wifstream: NVQ_HINT_FILES)
#define wofstream NVQ_FORBIDDEN_NAME(wofstream, std::wofstream: NVQ_HINT_FILES)
#define wfstream NVQ_FORBIDDEN_NAME(wfstream, std::wfstream: NVQ_HINT_FILES)
#define basic_ifstream NVQ_FORBIDDEN_NAME(basic_ifstream, std::basic_ifstream: NVQ_HINT_FILES)
#define basic_ofstream NVQ_FORBIDDEN_NAME(basic_ofstream, std::basic_ofstream: NVQ_HINT_FILES)
#define basic_fstream NVQ_FORBIDDEN_NAME(basic_fstream, std::basic_fstream: NVQ_HINT_FILES)
#define filebuf NVQ_FORBIDDEN_NAME(filebuf, std::filebuf: NVQ_HINT_FILES)
#define basic_filebuf NVQ_FORBIDDEN_NAME(basic_filebuf, std::basic_filebuf: NVQ_HINT_FILES)
