// The main example: the furthest end-to-end run that the built parts of the system allow.
#include "system/Velk_UString.hpp"

#include <iostream>

int main()
{
    std::cout << Velk::UString("tarvic: host core ready") << '\n';
    return 0;
}
