// Umbrella header of the drawix layer (graphic interaction).
#pragma once

#include "drawix/colors.hxx"
#include "drawix/display.hxx"
#include "drawix/input_handlers.hxx"
#include "drawix/picking.hxx"
#include "drawix/rendering_contexts.hxx"
#include "drawix/rubberband.hxx"
#include "drawix/startup.hxx"
#include "drawix/views.hxx"
