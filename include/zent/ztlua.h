#pragma once
/* Entries of the outside Lua bridge ztlua, bound by name ("ztlua.dll", else "dll\ztlua.dll").
 *
 * One Lua 5.1 interpreter per process, started by Initialize and ended by Finalize. The host
 * and the plug-ins reach it only through these entries. Stack indexes follow Lua: positive
 * from the bottom of the current function's frame (1 = first argument inside a C function),
 * negative from the top.
 *
 * The calling entries (ZL_call, ZL_paramcall, ZL_dostring, ZL_dofiletext) run protected: a Lua
 * error is reported on the standard error stream as "Luaエラー: <message>" (an empty message is
 * not reported), its message is taken off the stack, and the entry returns 0. A call of a value
 * that is no function names the global it came from (ZL_call's name, or the last ZL_getglobal
 * when that pushed the value ZL_paramcall calls). ZL_error does not return: it raises a Lua
 * error that unwinds to the innermost protected call.
 *
 * Texts are handed through as bytes (code page 932); ZL_tostring's text belongs to the
 * interpreter and stays valid while its value stays on the stack. ZL_tointeger rounds to the
 * nearest integer and holds values beyond 32 bits at the nearest limit (0 for NaN). */

#ifdef __cplusplus
extern "C" {
#endif

typedef struct lua_State* LuaStateHandle;
typedef int (*LuaHostFunction)(LuaStateHandle L);

typedef void (*ZlInitializeProc)(void);
typedef void (*ZlFinalizeProc)(void);
typedef LuaStateHandle (*ZlGetLProc)(void);
typedef int (*ZlCallProc)(const char* globalName, int resultCount);
typedef int (*ZlParamCallProc)(int argCount, int resultCount);
typedef int (*ZlDoStringProc)(const char* chunk);
/* ZL_dofiletext: runs the text of a Lua file like ZL_dostring; the errors of the chunk and of
 * the functions it defines name the file and line ("system.lua:2: ...") instead of the text's
 * beginning. */
typedef int (*ZlDoFileTextProc)(const char* chunk, const char* fileName);
typedef void (*ZlErrorProc)(LuaStateHandle L, const char* format, ...);
typedef void (*ZlSetTopProc)(LuaStateHandle L, int index);
typedef int (*ZlGetTopProc)(LuaStateHandle L);
typedef int (*ZlIsProc)(LuaStateHandle L, int index);
/* ZL_type: the Lua type of a value, numbered as Lua numbers them (-1 for no value). The ZL_is
 * tests convert: ZL_isnumber holds for the string '5' and ZL_isstring for the number 5. */
typedef int (*ZlTypeProc)(LuaStateHandle L, int index);
enum { ZL_TNONE = -1, ZL_TNIL = 0, ZL_TBOOLEAN = 1, ZL_TNUMBER = 3, ZL_TSTRING = 4, ZL_TTABLE = 5 };
typedef double (*ZlToNumberProc)(LuaStateHandle L, int index);
typedef int (*ZlToIntegerProc)(LuaStateHandle L, int index);
typedef const char* (*ZlToStringProc)(LuaStateHandle L, int index);
typedef int (*ZlToBooleanProc)(LuaStateHandle L, int index);
typedef void (*ZlPushNumberProc)(LuaStateHandle L, double value);
typedef void (*ZlPushIntegerProc)(LuaStateHandle L, int value);
typedef void (*ZlPushStringProc)(LuaStateHandle L, const char* text);
typedef void (*ZlPushBooleanProc)(LuaStateHandle L, int value);
typedef void (*ZlGetTableProc)(LuaStateHandle L, int tableIndex);
typedef void (*ZlPopProc)(LuaStateHandle L, int count);
typedef void (*ZlRegisterProc)(const char* luaName, LuaHostFunction function);
typedef void (*ZlGetGlobalProc)(LuaStateHandle L, const char* name);
/* ZL_setinterrupt: `mustStop` is asked every few thousand Lua instructions; while it answers
 * non-zero, Lua raises an error with an empty message at every instruction, so that the
 * running chunk unwinds to the caller's protected call even through the chunk's own pcalls.
 * Compiled code never looks, so the interpreter runs without its compiler from then on. */
typedef int (*ZlInterruptCheck)(void);
typedef void (*ZlSetInterruptProc)(ZlInterruptCheck mustStop);
/* The stop reaches neither a long call into C (a pattern search, a command the script runs)
 * nor what runs where Lua calls no hook. Set together with ZL_setinterrupt: the commands a
 * script runs with os.execute are ended (their whole process group) and the call raises the
 * stop's error; a script's xpcall handler is passed by while a stop is asked; the hook a script
 * sets with debug.sethook runs from inside the engine's, which stays in place.
 * ZL_holdifstalled, asked from a thread other than the one that runs Lua: non-zero when that
 * thread is inside a call into Lua, in Lua's own code (no function the host or a plug-in
 * registered is under way), and has not entered or left a call since the question that stored
 * `*seen`; it is then held at its next entry or exit for good, so that the process can end from
 * the asking thread while Lua touches nothing of the host's. Otherwise stores in `*seen` what
 * tells a later question whether that thread moved, and returns 0. */
typedef int (*ZlHoldIfStalledProc)(unsigned long long* seen);
/* ZL_endcommands, called from a thread other than the one that runs Lua, which may be held or
 * blocked (reading a command's pipe): every command of io.popen and os.execute still running
 * ends with its whole process group, and none starts after it. */
typedef void (*ZlEndCommandsProc)(void);

#ifdef __cplusplus
}
#endif
