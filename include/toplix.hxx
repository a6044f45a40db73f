// Umbrella header of the toplix library: includes every public header it exports.
#pragma once
#include "toplix/body_division.hxx"
#include "toplix/errors.hxx"
#include "toplix/euler_ops.hxx"
#include "toplix/separation.hxx"
#include "toplix/startup.hxx"
#include "toplix/subshells.hxx"
