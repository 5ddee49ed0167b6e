#pragma once
// Everything of the notification bus in one include.
#include "framework/bus/command.h"
#include "framework/bus/controller.h"
#include "framework/bus/facade.h"
#include "framework/bus/interfaces.h"
#include "framework/bus/mediator.h"
#include "framework/bus/model.h"
#include "framework/bus/notification.h"
#include "framework/bus/notifier.h"
#include "framework/bus/observer.h"
#include "framework/bus/proxy.h"
#include "framework/bus/view.h"
