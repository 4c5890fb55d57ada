// The press model readers' rollback, shared with the motion builders.
#pragma once

#include "tarvicmod/utilities/ind/Tarvic_RollBackOnFailure.hpp"
