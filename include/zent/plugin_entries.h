#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Size of the text buffer a plug-in may write its text result into, NUL included. */
#define ZENT_RETURN_TEXT_SIZE 256

/* The rectangle of the screen being composed, as a layer's Draw hook receives it: top row
 * first, right and bottom one past the last pixel; the whole screen is (0, 0, width, height). */
typedef struct DrawArea {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
} DrawArea;

/* Entries of a layer plug-in, each optional, exported under the names Initialize, Finalize,
 * Timer, Draw and Message.
 * - Initialize gets the text after the first '/' of the `setlayer` text when the game starts.
 * - Finalize runs once when the program ends.
 * - Timer runs when the slot's interval has passed while a sprite shows the layer; non-zero
 *   asks for the whole screen to be redrawn.
 * - Draw paints into the composition buffer (24-bit B, G, R rows of the screen's size, bottom
 *   row first, each padded to a multiple of 4 bytes) inside the area.
 * - Message gets the `layermessage` text and the host's result cells; non-zero asks for the
 *   whole screen to be redrawn. */
typedef void (*LayerInitializeProc)(const char* argText);
typedef void (*LayerFinalizeProc)(void);
typedef int (*LayerTimerProc)(void);
typedef void (*LayerDrawProc)(void* sourceBits, DrawArea* area);
typedef int (*LayerMessageProc)(const char* text, int* returnValue, char* returnText);

/* The entry of a command plug-in, exported as ZentPlugInMain and called by `exec_dll` with the
 * host module (the handle plug-ins look host exports up in), the main window, the text after
 * the first '/', and the host's result cells (`returnText` holds ZENT_RETURN_TEXT_SIZE bytes).
 * A result of 1 makes the host repaint its window. */
typedef int (*ZentPlugInMainProc)(void* hostInstance, void* mainWindow, char* argumentText, int* returnValue,
                                  char* returnText);

#ifdef __cplusplus
}
#endif
