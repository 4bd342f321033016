/* C interface of the instrument discovery library (libvrfind.so).
 *
 * Texts are zero-terminated UTF-16 (char16_t). The discovery text holds records separated by "%", each
 * with nine fields separated by "$": connection ("Ethernet"/"USB"), address, gateway, netmask, MAC address,
 * identity label, device (model) name, serial number, unused. Status >= 0 is success. */
#pragma once

#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define VRFIND_EXPORT __attribute__((visibility("default")))
#else
#define VRFIND_EXPORT
#endif

enum {
    VRFIND_ERR_BUFFER_TOO_SMALL = -1, /* "buffer too small" */
    VRFIND_ERR_INVALID_ARGUMENT = -2, /* "invalid argument" */
    VRFIND_ERR_NO_DEVICE = -3,        /* "no instrument at this address" */
    VRFIND_ERR_INVALID_CONFIG = -4    /* "invalid network configuration" */
};

/* Types for binding by name (the discovery library's error-text entry has the same name as the control
 * library's, so the prototypes below are only seen by the library itself). */
typedef int32_t (*TVr_FindEChemDev)(char16_t* buf, uint32_t* size, int32_t* count);
typedef int32_t (*TVr_FindEChemEthDev)(char16_t* buf, uint32_t* size, int32_t* count);
typedef int32_t (*TVr_SetConfig)(const char16_t* currentIp, const char16_t* cfg);
typedef int32_t (*TVr_FindGetErrorMsg)(int32_t code, char16_t* buf, uint32_t* size);
typedef void (*TSimCtl_SetDiscoveryText)(const char16_t* text);
typedef void (*TSimCtl_SetDiscoveryError)(int32_t errorCode);
typedef void (*TSimCtl_SetDiscoveryUnterminated)(int32_t on);

#ifdef VRFIND_BUILDING
/* size: characters available in buf on entry (5120), characters written (without the zero) on return.
 * count: number of records. */
VRFIND_EXPORT int32_t Vr_FindEChemDev(char16_t* buf, uint32_t* size, int32_t* count);
VRFIND_EXPORT int32_t Vr_FindEChemEthDev(char16_t* buf, uint32_t* size, int32_t* count);
/* cfg: "IP%<address>$NM%<netmask>$GW%<gateway>$". */
VRFIND_EXPORT int32_t Vr_SetConfig(const char16_t* currentIp, const char16_t* cfg);
/* buf holds *size characters on entry (256); the text is cut to fit and zero-terminated. */
VRFIND_EXPORT int32_t Vr_GetErrorMsg(int32_t code, char16_t* buf, uint32_t* size);

/* Test control (used by tests only). text = NULL returns to the list of simulated network instruments;
 * errorCode < 0 makes the next discovery call fail with it. */
VRFIND_EXPORT void SimCtl_SetDiscoveryText(const char16_t* text);
VRFIND_EXPORT void SimCtl_SetDiscoveryError(int32_t errorCode);
/* on != 0: the listing and the error texts fill the caller's buffer to its last unit without a zero (a
 * longer listing is cut there and still succeeds), as a faulty library could; 0 returns to the rule. */
VRFIND_EXPORT void SimCtl_SetDiscoveryUnterminated(int32_t on);
#endif

#ifdef __cplusplus
}
#endif
