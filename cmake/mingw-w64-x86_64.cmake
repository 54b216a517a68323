# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (POSIX threads, so that std::thread and
# std::mutex work), against the Qt, SQLite, hidapi and GoogleTest that scripts/windows/deps puts in
# /opt/servoprog-mingw.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(SERVOPROG_MINGW_PREFIX /opt/servoprog-mingw)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${SERVOPROG_MINGW_PREFIX}/qt6 ${SERVOPROG_MINGW_PREFIX}/deps)
list(APPEND CMAKE_PREFIX_PATH ${SERVOPROG_MINGW_PREFIX}/qt6 ${SERVOPROG_MINGW_PREFIX}/deps)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Qt's host tools (moc, rcc, uic) are Debian's own.
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)

# pkg-config looks at the Windows libraries only.
set(ENV{PKG_CONFIG_LIBDIR} ${SERVOPROG_MINGW_PREFIX}/deps/lib/pkgconfig:${SERVOPROG_MINGW_PREFIX}/qt6/lib/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
