# avr-gcc for an ATmega2560, set up as a firmware project's toolchain file does it:
#   cmake -DCMAKE_TOOLCHAIN_FILE=avr-gcc.cmake ...
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR avr)
set(CMAKE_C_COMPILER avr-gcc)
set(CMAKE_CXX_COMPILER avr-g++)
set(CMAKE_C_FLAGS_INIT "-mmcu=atmega2560")
set(CMAKE_CXX_FLAGS_INIT "-mmcu=atmega2560")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-mmcu=atmega2560")
set(CMAKE_FIND_ROOT_PATH /usr/lib/avr)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
