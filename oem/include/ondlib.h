/* C interface of the instrument control library (libOndlib.so).
 *
 * The program loads the library at run time from <program folder>/oem/ and binds every entry point by
 * name. All records are packed, little-endian; integers are int32 and reals IEEE singles unless stated.
 * Channels are 0..15 at this interface. Every entry point returning int32_t gives 0 on success and a
 * negative ONDLIB_ERR_* code otherwise; -1, -200 and -308 are connection errors. Texts are zero-terminated
 * Windows-1252. The library is thread-safe. */
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define ONDLIB_STATIC_ASSERT(c, m) static_assert(c, m)
extern "C" {
#else
#define ONDLIB_STATIC_ASSERT(c, m) _Static_assert(c, m)
#endif

#if defined(__GNUC__)
#define ONDLIB_EXPORT __attribute__((visibility("default")))
#else
#define ONDLIB_EXPORT
#endif

/* Result codes; their texts come from Vr_GetErrorMsg. */
enum {
    ONDLIB_OK = 0,
    ONDLIB_ERR_NOT_CONNECTED = -1,     /* "instrument not connected" (connection error) */
    ONDLIB_ERR_INVALID_CHANNEL = -2,   /* "invalid channel" */
    ONDLIB_ERR_NOT_PLUGGED = -3,       /* "channel not plugged" */
    ONDLIB_ERR_FILE_NOT_FOUND = -4,    /* "technique file not found" */
    ONDLIB_ERR_CHECKSUM = -5,          /* "technique file checksum error" */
    ONDLIB_ERR_UNKNOWN_PARAMETER = -6, /* "unknown kernel parameter" (also a wrong type) */
    ONDLIB_ERR_CHANNEL_RUNNING = -7,   /* "channel is running" */
    ONDLIB_ERR_NO_TECHNIQUE = -8,      /* "no technique loaded" */
    ONDLIB_ERR_NOT_A_NUMBER = -9,      /* "value is not a number" */
    ONDLIB_ERR_NO_INSTRUMENT = -10,    /* "no instrument at this address" */
    ONDLIB_ERR_NOT_IMPLEMENTED = -11,  /* "not implemented" */
    ONDLIB_ERR_INVALID_ARGUMENT = -12, /* "invalid argument" */
    ONDLIB_ERR_TIMEOUT = -200,         /* "communication time-out" (connection error) */
    ONDLIB_ERR_CONNECTION_LOST = -308  /* "connection lost" (connection error) */
};

#define ONDLIB_CHANNELS 16
#define ONDLIB_DATA_WORDS 1000
#define ONDLIB_ERROR_TEXT_SIZE 255
#define ONDLIB_MESSAGE_SIZE 1000

#pragma pack(push, 1)

/* Identity of an instrument, filled by Vr_Connect. */
typedef struct TDeviceInfos {
    int32_t DeviceCode;       /*  0 model code, 255 = unknown */
    int32_t RAMSize;          /*  4 MB */
    int32_t CPU;              /*  8 9200 = board that takes firmware and flash loads */
    int32_t NbOfChannels;     /* 12 */
    int32_t NbOfSlots;        /* 16 */
    int32_t FirmwareVersion;  /* 20 version x 100 */
    int32_t FirmwareDateYear; /* 24 */
    int32_t FirmwareDate2;    /* 28 */
    int32_t FirmwareDate3;    /* 32 */
    int32_t Reserved1;        /* 36 */
    int32_t Reserved2;        /* 40 */
} TDeviceInfos;

/* One channel's boards and firmware, filled by Vr_GetChannelInfos. */
typedef struct TChannelInfos {
    int32_t Channel;           /*  0 0-based */
    int32_t BoardVersion;      /*  4 */
    int32_t BoardSerialNumber; /*  8 */
    int32_t FirmwareCode;      /* 12 1 = full product firmware, 10 = calibration firmware */
    int32_t FirmwareVersion;   /* 16 */
    int32_t XilinxVersion;     /* 20 */
    int32_t AmpCode;           /* 24 */
    int32_t NbOfAmps;          /* 28 */
    int32_t LCBoard;           /* 32 */
    int32_t ZBoard;            /* 36 */
    int32_t MUXBoard;          /* 40 */
    int32_t LinearScanBoard;   /* 44 */
    int32_t MemSize;           /* 48 bytes */
    int32_t Reserved1;         /* 52 */
    int32_t Reserved2;         /* 56 */
    int32_t MaxIRange;         /* 60 */
    int32_t MinIRange;         /* 64 */
    int32_t MaxBandwidth;      /* 68 */
    int32_t Reserved3;         /* 72 */
} TChannelInfos;

/* A channel's present state, filled by Vr_GetCurrentValues and with every data block. */
typedef struct TCurrentValues {
    int32_t State;      /*  0 0 = stopped */
    int32_t MemFilled;  /*  4 bytes of data waiting */
    float TimeBase;     /*  8 s */
    float Ewe;          /* 12 V */
    float EweRangeMin;  /* 16 V */
    float EweRangeMax;  /* 20 V */
    float Ece;          /* 24 V */
    float EceRangeMin;  /* 28 V */
    float EceRangeMax;  /* 32 V */
    int32_t EOverflow;  /* 36 */
    float I;            /* 40 A */
    int32_t IRange;     /* 44 -1 = none */
    int32_t IOverflow;  /* 48 */
    float ElapsedTime;  /* 52 s */
    float Freq;         /* 56 Hz */
    float Rcomp;        /* 60 ohm */
    int32_t Saturation; /* 64 */
    int32_t OptErr;     /* 68 */
    int32_t OptPos;     /* 72 */
} TCurrentValues;

typedef struct THardwareConf {
    int32_t ElectConn; /* 0 standard, 1 CE to ground, 2 WE to ground, 3 +/-48 V */
    int32_t ChMode;    /* 0 grounded, 1 floating */
} THardwareConf;

/* Describes the block returned by Vr_GetData.
 * Point time = StartTime + (word[159] * 2^32 + word[158]) * TimeBase of the returned current values. */
typedef struct TDataInfos {
    int32_t IRQSkipped;     /*  0 */
    int32_t NbRows;         /*  4 */
    int32_t NbCols;         /*  8 NbRows * NbCols <= 1000 */
    int32_t TechniqueIndex; /* 12 load position of the technique in the channel's sequence */
    int32_t TechniqueID;    /* 16 0 = no technique data */
    int32_t ProcessIndex;   /* 20 0..9 */
    int32_t Reserved;       /* 24 */
    double StartTime;       /* 28 s, unaligned */
    int32_t MUXPad;         /* 36 */
} TDataInfos;

/* One kernel parameter value sent with Vr_LoadTechnique / Vr_UpdateParameters. */
typedef struct TVqcParam {
    char Label[64]; /*  0 zero-terminated name, at most 63 characters */
    int32_t Type;   /* 64 0 integer, 1 boolean, 2 single */
    int32_t Value;  /* 68 raw value: the integer, 0/1, or the single's bits */
    int32_t Index;  /* 72 step number, 0 for single-valued parameters */
} TVqcParam;

/* Opaque experiment information written by the program to each channel. */
typedef struct TExperimentInfos {
    uint8_t Bytes[272];
} TExperimentInfos;

#pragma pack(pop)

ONDLIB_STATIC_ASSERT(sizeof(TDeviceInfos) == 44, "TDeviceInfos is 44 bytes");
ONDLIB_STATIC_ASSERT(sizeof(TChannelInfos) == 76, "TChannelInfos is 76 bytes");
ONDLIB_STATIC_ASSERT(sizeof(TCurrentValues) == 76, "TCurrentValues is 76 bytes");
ONDLIB_STATIC_ASSERT(sizeof(THardwareConf) == 8, "THardwareConf is 8 bytes");
ONDLIB_STATIC_ASSERT(sizeof(TDataInfos) == 40, "TDataInfos is 40 bytes");
ONDLIB_STATIC_ASSERT(offsetof(TDataInfos, StartTime) == 28, "StartTime at 28");
ONDLIB_STATIC_ASSERT(offsetof(TDataInfos, MUXPad) == 36, "MUXPad at 36");
ONDLIB_STATIC_ASSERT(sizeof(TVqcParam) == 76, "TVqcParam is 76 bytes");
ONDLIB_STATIC_ASSERT(offsetof(TVqcParam, Type) == 64, "TVqcParam.Type at 64");
ONDLIB_STATIC_ASSERT(sizeof(TExperimentInfos) == 272, "TExperimentInfos is 272 bytes");

/* ---- Entry points the program calls ---- */
ONDLIB_EXPORT int32_t Vr_Connect(const char* address, uint8_t timeout_s, int32_t* id, TDeviceInfos* info);
ONDLIB_EXPORT int32_t Vr_Disconnect(int32_t id);
/* buf holds *size characters on entry (255); the text is cut to fit and always zero-terminated. */
ONDLIB_EXPORT int32_t Vr_GetErrorMsg(int32_t code, char* buf, uint32_t* size);
ONDLIB_EXPORT int32_t Vr_LoadFirmware(int32_t id, const uint8_t plugged[16], int32_t results[16],
                                      uint8_t count, uint8_t showGauge, uint8_t forceReload,
                                      const char* binFile, const char* xlxFile);
ONDLIB_EXPORT uint8_t Vr_IsChannelPlugged(int32_t id, uint8_t ch);
ONDLIB_EXPORT int32_t Vr_GetChannelInfos(int32_t id, uint8_t ch, TChannelInfos* out);
ONDLIB_EXPORT int32_t Vr_GetCurrentValues(int32_t id, uint8_t ch, TCurrentValues* out);
/* One queued channel message per call; *size = 0 on return when none is left. */
ONDLIB_EXPORT int32_t Vr_GetMessage(int32_t id, uint8_t ch, char* buf, uint32_t* size);
/* first: begins a new sequence on the channel; the technique index is the load position (0-based). */
ONDLIB_EXPORT int32_t Vr_LoadTechnique(int32_t id, uint8_t ch, const char* vqcFile, const TVqcParam* params,
                                       int32_t count, uint8_t first, uint8_t last, uint8_t display);
ONDLIB_EXPORT int32_t Vr_UpdateParameters(int32_t id, uint8_t ch, int32_t techIndex, const TVqcParam* params,
                                          int32_t count, const char* vqcFile);
ONDLIB_EXPORT int32_t Vr_StartChannels(int32_t id, const uint8_t mask[16], int32_t results[16],
                                       uint8_t count);
ONDLIB_EXPORT int32_t Vr_StopChannels(int32_t id, const uint8_t mask[16], int32_t results[16], uint8_t count);
ONDLIB_EXPORT int32_t Vr_StartChannel(int32_t id, uint8_t ch);
ONDLIB_EXPORT int32_t Vr_StopChannel(int32_t id, uint8_t ch);
/* Next block of the channel: buf holds 1000 words; NbRows 0 and TechniqueID 0 when nothing is new. */
ONDLIB_EXPORT int32_t Vr_GetData(int32_t id, uint8_t ch, uint32_t buf[1000], TDataInfos* info,
                                 TCurrentValues* cv);
/* Raw words are IEEE single bits; the result is not 0 for NaN and infinite patterns. */
ONDLIB_EXPORT int32_t Vr_ConvertNumericIntoSingle(uint32_t raw, float* out);
ONDLIB_EXPORT int32_t Vr_SetHardConf(int32_t id, uint8_t ch, THardwareConf conf);
ONDLIB_EXPORT int32_t Vr_GetHardConf(int32_t id, uint8_t ch, THardwareConf* out);
ONDLIB_EXPORT int32_t Vr_SetExperimentInfos(int32_t id, uint8_t ch, TExperimentInfos info);
ONDLIB_EXPORT int32_t Vr_LoadFlash(int32_t id, const char* file, uint8_t showGauge);
ONDLIB_EXPORT uint32_t Vr_GetVolumeSerialNumber(void);

/* ---- Bound by the program but never called: each answers ONDLIB_ERR_NOT_IMPLEMENTED ---- */
ONDLIB_EXPORT int32_t Vr_GetLibVersion(char* buf, uint32_t* size);
ONDLIB_EXPORT int32_t Vr_TestConnection(int32_t id);
ONDLIB_EXPORT int32_t Vr_TestCommSpeed(int32_t id, int32_t* kernelSpeed, int32_t* commSpeed);
ONDLIB_EXPORT int32_t Vr_GetUSBdeviceinfos(uint32_t usbIndex, char* company, uint32_t* companySize,
                                           char* device, uint32_t* deviceSize, char* serial,
                                           uint32_t* serialSize);
ONDLIB_EXPORT int32_t Vr_GetChannelsPlugged(int32_t id, uint8_t plugged[16], uint8_t count);
ONDLIB_EXPORT int32_t Vr_LoadTechnique_LV(int32_t id, uint8_t ch, const char* vqcFile, const void* params,
                                          uint8_t first, uint8_t last, uint8_t display);
ONDLIB_EXPORT int32_t Vr_LoadTechnique_VEE(int32_t id, uint8_t ch, const char* vqcFile,
                                           const TVqcParam* params, int32_t count, uint8_t first,
                                           uint8_t last, uint8_t display);
ONDLIB_EXPORT int32_t Vr_DefineBoolParameter(const char* label, uint8_t value, int32_t index, TVqcParam* out);
ONDLIB_EXPORT int32_t Vr_DefineSglParameter(const char* label, float value, int32_t index, TVqcParam* out);
ONDLIB_EXPORT int32_t Vr_DefineIntParameter(const char* label, int32_t value, int32_t index, TVqcParam* out);
ONDLIB_EXPORT int32_t Vr_UpdateParameters_VEE(int32_t id, uint8_t ch, int32_t techIndex,
                                              const TVqcParam* params, int32_t count, const char* vqcFile);
ONDLIB_EXPORT int32_t Vr_GetFqData(int32_t id, uint8_t ch, uint32_t* buf, TDataInfos* info,
                                   TCurrentValues* cv);
ONDLIB_EXPORT int32_t Vr_GetData_VEE(int32_t id, uint8_t ch, uint32_t* buf, TDataInfos* info,
                                     TCurrentValues* cv);
ONDLIB_EXPORT int32_t Vr_GetCurrentValuesSv(int32_t id, uint8_t ch, TCurrentValues* out);
ONDLIB_EXPORT int32_t Vr_GetDataSv(int32_t id, uint8_t ch, uint32_t* buf, TDataInfos* info,
                                   TCurrentValues* cv);
ONDLIB_EXPORT int32_t Vr_GetOptErr(int32_t id, uint8_t ch, int32_t* optErr, int32_t* optPos);
ONDLIB_EXPORT int32_t Vr_GetExperimentInfos(int32_t id, uint8_t ch, TExperimentInfos* out);
ONDLIB_EXPORT int32_t Vr_SendMsg(int32_t id, uint8_t ch, void* buf, uint32_t* size);
ONDLIB_EXPORT int32_t Vr_SendEcalMsg(int32_t id, void* msg, uint32_t* size);
ONDLIB_EXPORT int32_t Vr_SendEcalMsgGroup(int32_t id, void* msg, uint32_t* size, const uint8_t mask[16],
                                          uint8_t count);

#ifdef __cplusplus
}
#endif
