#pragma once

// The one place that picks the coroutine header: g++ 12 and libc++ 14+ ship
// <coroutine>; older libc++ only has the experimental one.
#if __has_include(<coroutine>)
#include <coroutine>
namespace coro = std;
#else
#include <experimental/coroutine>
namespace coro = std::experimental;
#endif
