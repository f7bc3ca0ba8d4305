#pragma once

// Raw factory content, read only by buildFactoryBanks.

struct FactoryPresetData
{
    const char* name;
    int pairs[14];   // root, quality, root, quality... for pads 1 to 7
};

struct FactoryBankData
{
    const char* name;
    FactoryPresetData presets[10];
};

constexpr int numFactoryBankData = 10;

extern const FactoryBankData factoryBankData[numFactoryBankData];
