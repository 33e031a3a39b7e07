#pragma once

#include "voice/InputRecorder.h"
#include "voice/VoiceEngine.h"
#include "voice/VoiceProfile.h"
#include "voice/bus/VoiceBus.h"
