// Umbrella header of the deskvu library: includes every public header it exports.
#pragma once

#include "deskvu/application.hxx"
#include "deskvu/commands.hxx"
#include "deskvu/document.hxx"
#include "deskvu/rubberband_drivers.hxx"
#include "deskvu/selection.hxx"
#include "deskvu/server_item.hxx"
#include "deskvu/storage.hxx"
#include "deskvu/tool_classes.hxx"
#include "deskvu/tools.hxx"
#include "deskvu/view.hxx"
#include "deskvu/view_3d_cdc.hxx"
