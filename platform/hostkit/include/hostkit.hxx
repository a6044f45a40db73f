// Umbrella header of the hostkit layer: includes every public header it exports.
#pragma once

#include "hostkit/application.hxx"
#include "hostkit/device_context.hxx"
#include "hostkit/documents.hxx"
#include "hostkit/files.hxx"
#include "hostkit/object.hxx"
#include "hostkit/ole.hxx"
#include "hostkit/strings.hxx"
#include "hostkit/ui_services.hxx"
