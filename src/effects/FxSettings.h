#pragma once

#include <cstdint>

// Effects settings snapshot, filled by the processor from the parameters once per block.
struct FxSettings
{
    bool satOn = true;
    std::int32_t satType = 0; // 0 tube, 1 transistor
    float satDrive = 6.0f;    // dB
    float satTone = 0.6f;
    float satMix = 1.0f;

    bool amOn = false;
    float amLowCut = 300.0f;  // Hz
    float amHighCut = 3000.0f; // Hz
    float amHonk = 0.4f;
    float amMix = 1.0f;

    bool echoOn = false;
    float echoTime = 380.0f; // ms
    float echoFeedback = 0.4f;
    float echoDegrade = 0.4f;
    float echoMix = 0.3f;
    // In sync, the repeats follow the host's tempo: both sides repeat every echoSyncedTime.
    bool echoSync = false;
    float echoSyncedTime = 500.0f; // ms, the note value at the tempo

    bool springOn = true;
    float springDecay = 2.0f; // s
    float springTone = 0.5f;
    float springBoing = 0.5f;
    float springMix = 0.2f;

    bool wowOn = true;
    float wowAmount = 0.15f;
    float wowSpeed = 1.0f;

    bool filmOn = false;
    float filmCrackle = 0.3f;
    float filmHum = 0.2f;
    float filmHiss = 0.3f;
    bool humIs60Hz = true;

    // What is inaudible at the chain's output: the quiet floor raised by as much as the master
    // level lowers what the chain makes. A device holding less may stop.
    float silenceFloor = 1.0e-6f;

};

