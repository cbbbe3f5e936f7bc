/* The data source manager's interface as the scanner protocol (version 1.8)
 * documents it: the entry point, the triplets, the containers, the return
 * and condition codes. Written from the protocol's description; only what
 * the program calls is declared. Structures are packed on two bytes as the
 * protocol lays them out (an identity is 156 bytes). */
#ifndef PLATFORM_TWAIN_H
#define PLATFORM_TWAIN_H

#include <stdint.h>

#include "platform/GlobalMem.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Declares the vocabulary for driving a scanner through one entry point, DSMENTRYPROC: a call
   names a data group, a data argument type and a message, and passes a pointer to the matching
   structure. Capability values travel in containers held by handles, which the ConType code and
   TwainItemSize help to read. Structure layout is shared with separately built libraries, so field
   order, widths and packing must stay as they are. */
typedef int8_t TW_INT8;
typedef int16_t TW_INT16;
typedef int32_t TW_INT32;
typedef uint8_t TW_UINT8;
typedef uint16_t TW_UINT16;
typedef uint32_t TW_UINT32;
typedef uint16_t TW_BOOL;
typedef void *TW_MEMREF;
typedef HGLOBAL TW_HANDLE;
/* Room for 32 characters and a terminating null, made even so that the next field needs no
   padding. */
typedef char TW_STR32[34];

#pragma pack(push, 2)

/* The value is Whole + Frac / 65536, with Frac always added: 300.5 is 300 and 32768, and -1.5 is
   -2 and 32768. */
typedef struct {
    TW_INT16 Whole;
    TW_UINT16 Frac;
} TW_FIX32;

typedef struct {
    TW_UINT16 MajorNum;
    TW_UINT16 MinorNum;
    TW_UINT16 Language;
    TW_UINT16 Country;
    TW_STR32 Info;
} TW_VERSION;

typedef struct {
    TW_UINT32 Id;
    TW_VERSION Version;
    TW_UINT16 ProtocolMajor;
    TW_UINT16 ProtocolMinor;
    TW_UINT32 SupportedGroups;
    TW_STR32 Manufacturer;
    TW_STR32 ProductFamily;
    TW_STR32 ProductName;
} TW_IDENTITY, *pTW_IDENTITY;

typedef struct {
    TW_UINT16 Cap;
    TW_UINT16 ConType;
    /* ConType tells which container layout the handle's memory has, so check it before casting the
       locked pointer. */
    TW_HANDLE hContainer;
} TW_CAPABILITY;

typedef struct {
    TW_UINT16 ItemType;
    /* Sits at offset 2 because of the packing; natural alignment would put it at 4. */
    TW_UINT32 Item;
} TW_ONEVALUE;

typedef struct {
    TW_UINT16 ItemType;
    TW_UINT32 NumItems;
    TW_UINT32 CurrentIndex;
    TW_UINT32 DefaultIndex;
    /* Stands for NumItems items packed end to end from offset 14. Three TWTY_UINT16 items take 14
       + 3 * 2 = 20 bytes; sizeof is no base for this sum, as it counts the one-byte placeholder
       and its padding. */
    TW_UINT8 ItemList[1];
} TW_ENUMERATION;

typedef struct {
    TW_FIX32 XResolution;
    TW_FIX32 YResolution;
    TW_INT32 ImageWidth;
    TW_INT32 ImageLength;
    TW_INT16 SamplesPerPixel;
    TW_INT16 BitsPerSample[8];
    TW_INT16 BitsPerPixel;
    TW_BOOL Planar;
    TW_INT16 PixelType;
    TW_UINT16 Compression;
} TW_IMAGEINFO;

typedef struct {
    TW_UINT32 MinBufSize;
    TW_UINT32 MaxBufSize;
    TW_UINT32 Preferred;
} TW_SETUPMEMXFER;

typedef struct {
    TW_UINT32 Flags;
    TW_UINT32 Length;
    /* A pointer or a handle, as the TWMF_ bits in Flags say. */
    TW_MEMREF TheMem;
} TW_MEMORY;

typedef struct {
    TW_UINT16 Compression;
    TW_UINT32 BytesPerRow;
    TW_UINT32 Columns;
    TW_UINT32 Rows;
    TW_UINT32 XOffset;
    TW_UINT32 YOffset;
    TW_UINT32 BytesWritten;
    TW_MEMORY Memory;
} TW_IMAGEMEMXFER;

typedef struct {
    /* Transfers still waiting after MSG_ENDXFER; 0 ends the session's loop. A source that cannot
       tell how many remain gives -1, which reads as 65535 in this unsigned field. */
    TW_UINT16 Count;
    TW_UINT32 EOJ;
} TW_PENDINGXFERS;

typedef struct {
    TW_BOOL ShowUI;
    TW_BOOL ModalUI;
    void *hParent;
} TW_USERINTERFACE;

/* A window message as the application's loop hands it to the source. */
typedef struct {
    void *hwnd;
    TW_UINT32 message;
    uintptr_t wParam;
    intptr_t lParam;
} TW_WINMSG;

typedef struct {
    TW_MEMREF pEvent;
    /* Filled in by the source during MSG_PROCESSEVENT: MSG_NULL, or a notice such as
       MSG_XFERREADY. It matters apart from the return code, where TWRC_DSEVENT means that the
       application must not dispatch the message itself. */
    TW_UINT16 TWMessage;
} TW_EVENT;

typedef struct {
    TW_UINT16 ConditionCode;
    TW_UINT16 Reserved;
} TW_STATUS;

/* The header of a device-independent bitmap handed over by a native
 * transfer (40 bytes, little-endian, no padding). */
typedef struct {
    TW_UINT32 biSize;
    TW_INT32 biWidth;
    /* Positive when the rows are stored bottom up, negative when top down. */
    TW_INT32 biHeight;
    TW_UINT16 biPlanes;
    TW_UINT16 biBitCount;
    TW_UINT32 biCompression;
    TW_UINT32 biSizeImage;
    TW_INT32 biXPelsPerMeter;
    TW_INT32 biYPelsPerMeter;
    /* 0 means the full palette for depths up to 8 bits: at 8 bits, 256 entries of 4 bytes put the
       pixels 40 + 1024 = 1064 bytes in. */
    TW_UINT32 biClrUsed;
    TW_UINT32 biClrImportant;
} TW_BITMAPINFOHEADER;

#pragma pack(pop)

/* A null dest addresses the manager itself rather than a source. The result is a TWRC_ code; after
   TWRC_FAILURE the reason is fetched by a separate DAT_STATUS call. */
typedef TW_UINT16 (*DSMENTRYPROC)(pTW_IDENTITY origin, pTW_IDENTITY dest, TW_UINT32 dg, TW_UINT16 dat,
                                  TW_UINT16 msg, TW_MEMREF data);

/* Data groups. */
#define DG_CONTROL 0x0001u
#define DG_IMAGE 0x0002u

/* Data argument types. */
#define DAT_CAPABILITY 0x0001u
#define DAT_EVENT 0x0002u
#define DAT_IDENTITY 0x0003u
#define DAT_PARENT 0x0004u
#define DAT_PENDINGXFERS 0x0005u
#define DAT_SETUPMEMXFER 0x0006u
#define DAT_STATUS 0x0008u
#define DAT_USERINTERFACE 0x0009u
#define DAT_IMAGEINFO 0x0101u
#define DAT_IMAGEMEMXFER 0x0103u
#define DAT_IMAGENATIVEXFER 0x0104u

/* Messages. */
#define MSG_NULL 0x0000u
#define MSG_GET 0x0001u
#define MSG_GETCURRENT 0x0002u
#define MSG_GETDEFAULT 0x0003u
#define MSG_GETFIRST 0x0004u
#define MSG_GETNEXT 0x0005u
#define MSG_SET 0x0006u
#define MSG_RESET 0x0007u
#define MSG_XFERREADY 0x0101u
#define MSG_CLOSEDSREQ 0x0102u
#define MSG_CLOSEDSOK 0x0103u
#define MSG_OPENDSM 0x0301u
#define MSG_CLOSEDSM 0x0302u
#define MSG_OPENDS 0x0401u
#define MSG_CLOSEDS 0x0402u
#define MSG_USERSELECT 0x0403u
#define MSG_DISABLEDS 0x0501u
#define MSG_ENABLEDS 0x0502u
#define MSG_PROCESSEVENT 0x0601u
#define MSG_ENDXFER 0x0701u

/* Return codes. */
#define TWRC_SUCCESS 0u
#define TWRC_FAILURE 1u
#define TWRC_CHECKSTATUS 2u
#define TWRC_CANCEL 3u
#define TWRC_DSEVENT 4u
#define TWRC_NOTDSEVENT 5u
/* Also a success: it comes with the last buffer of an image, whose data still has to be kept. */
#define TWRC_XFERDONE 6u
#define TWRC_ENDOFLIST 7u

/* Condition codes. */
#define TWCC_SUCCESS 0u
#define TWCC_BUMMER 1u
#define TWCC_LOWMEMORY 2u
#define TWCC_NODS 3u
#define TWCC_MAXCONNECTIONS 4u
#define TWCC_OPERATIONERROR 5u
#define TWCC_BADCAP 6u
#define TWCC_BADPROTOCOL 9u
#define TWCC_BADVALUE 10u
#define TWCC_SEQERROR 11u
#define TWCC_BADDEST 12u

/* Containers and item types. */
#define TWON_ARRAY 3u
#define TWON_ENUMERATION 4u
#define TWON_ONEVALUE 5u
#define TWON_RANGE 6u
#define TWON_DONTCARE32 0xFFFFFFFFu
#define TWON_DONTCARE16 0xFFFFu

#define TWTY_INT8 0x0000u
#define TWTY_INT16 0x0001u
#define TWTY_INT32 0x0002u
#define TWTY_UINT8 0x0003u
#define TWTY_UINT16 0x0004u
#define TWTY_UINT32 0x0005u
#define TWTY_BOOL 0x0006u

/* Capabilities. */
#define CAP_XFERCOUNT 0x0001u
#define ICAP_COMPRESSION 0x0100u
#define ICAP_PIXELTYPE 0x0101u
#define ICAP_XFERMECH 0x0103u
#define ICAP_BITDEPTH 0x112Bu

/* Signed, unlike the codes above, to match the signed PixelType of TW_IMAGEINFO. */
#define TWPT_BW 0
#define TWPT_GRAY 1
#define TWPT_RGB 2

#define TWSX_NATIVE 0u
#define TWSX_FILE 1u
#define TWSX_MEMORY 2u

#define TWCP_NONE 0u

/* One owner bit is combined with one kind bit: a pointer to the application's memory is 0x0001 |
   0x0008 = 0x0009. */
#define TWMF_APPOWNS 0x0001u
#define TWMF_DSMOWNS 0x0002u
#define TWMF_DSOWNS 0x0004u
#define TWMF_POINTER 0x0008u
#define TWMF_HANDLE 0x0010u

#define TWLG_ENGLISH_USA 13u
#define TWCY_USA 1u

/* Size in bytes of one item of a container's type; 0 for types the
 * program does not use. */
static inline unsigned TwainItemSize(TW_UINT16 type)
{
    switch (type) {
    case TWTY_INT8:
    case TWTY_UINT8:
        return 1;
    case TWTY_INT16:
    case TWTY_UINT16:
    /* TW_BOOL is 16 bits wide, unlike the 32-bit BOOL of WinTypes.h. */
    case TWTY_BOOL:
        return 2;
    case TWTY_INT32:
    case TWTY_UINT32:
        return 4;
    default:
        /* Callers must test for 0 before using the size as a stride or divisor. */
        return 0;
    }
}

#ifdef __cplusplus
}
#endif

#endif
