// A tiny guest program for the CPU's tests, built for ARMv5TE in ARM mode and loaded at the
// image base as raw bytes. The table at its start gives the tests the entry points.
typedef unsigned int u32;
typedef u32 (*HostFn)(u32, u32, u32, u32, u32, u32);

// Returns the sum of six arguments (four in registers, two on the stack).
static u32 Sum6(u32 a, u32 b, u32 c, u32 d, u32 e, u32 f) {
  return a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f;
}

// Calls the host function with six arguments and adds one to what it returns.
static u32 CallHost(HostFn host, u32 x) { return host(x, x + 1, x + 2, x + 3, x + 4, x + 5) + 1; }

// Nests through the host: the host calls Nest again with depth - 1 until it reaches 0.
static u32 Nest(u32 depth, HostFn host) {
  volatile u32 mine[4] = {depth, depth * 2, depth * 3, depth * 4};
  u32 inner = depth == 0 ? 0 : host(depth - 1, 0, 0, 0, 0, 0);
  // The guest's own stack survived the nested runs.
  if (mine[0] != depth || mine[3] != depth * 4) return 0xdeadu;
  return inner + depth;
}

static u32 Undefined(void) {
  __asm__ volatile(".word 0xe7f000f0");  // permanently undefined
  return 1;
}

// An ARMv7 instruction (movw r0, #0x1234): undefined on an ARMv5 core.
static u32 Armv7Only(void) {
  u32 r;
  __asm__ volatile(".word 0xe3010234\n mov %0, r0" : "=r"(r) : : "r0");
  return r;
}

static u32 ReadUnmapped(void) { return *(volatile u32*)0x40000000u; }

static u32 ReadMisaligned(u32 address) { return *(volatile u32*)address; }

static u32 Recurse(u32 n) {
  volatile char pad[256];
  pad[0] = (char)n;
  return n == 0 ? pad[0] : Recurse(n - 1) + pad[0];
}

static u32 Overflow(void) { return Recurse(0xffffff); }

// Thumb code, entered with bit 0 of its address set.
__attribute__((target("thumb"), noinline)) static u32 ThumbTwice(u32 x, HostFn host) {
  return host(x, 0, 0, 0, 0, 0) * 2;
}

static u32 JumpToNull(void) { return ((u32(*)(void))0)(); }

// ---- For the system libraries' tests ----
typedef u32 (*Fn12)(u32, u32, u32, u32, u32, u32, u32, u32, u32, u32, u32, u32);

// Set by the tests: the SendMessageW thunk the dialog procedure recurses through.
volatile u32 gSendMessage;
// What the guest's procedures saw.
volatile u32 gMessages[64];
volatile u32 gMessageCount;
volatile u32 gInitParam;
volatile unsigned short gText[64];
volatile u32 gHook[6];
volatile u32 gLevels;

// Calls a host function with twelve arguments from an array.
static u32 InvokeArray(u32 fn, const u32* a) {
  return ((Fn12)fn)(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11]);
}

#define WM_SETTEXT 0x000C
#define WM_INITDIALOG 0x0110
#define WM_USER 0x0400

static u32 DialogProc(u32 hwnd, u32 message, u32 w, u32 l) {
  gMessages[gMessageCount++ % 64] = message;
  if (message == WM_INITDIALOG) {
    gInitParam = l;
    return 1;
  }
  if (message == WM_SETTEXT) {
    const unsigned short* text = (const unsigned short*)l;
    u32 i = 0;
    for (; text[i] != 0 && i < 63; ++i) gText[i] = text[i];
    gText[i] = 0;
    return 0;  // the dialog's own processing stores the text
  }
  // WM_USER + 1 with a depth: sends itself the message again, one level less deep, through the
  // host, and counts the levels whose own stack survived the ones inside.
  if (message == WM_USER + 1) {
    volatile u32 mine = w * 7;
    if (w > 0) ((Fn12)gSendMessage)(hwnd, message, w - 1, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    if (mine == w * 7) gLevels++;
    return 1;
  }
  return 0;
}

static u32 HookProc(u32 code, u32 w, u32 l) {
  const u32* record = (const u32*)l;
  gHook[0] = code;
  gHook[1] = w;
  for (int i = 0; i < 4; ++i) gHook[2 + i] = record[i];
  return 0;
}

__attribute__((section(".table"), used)) const void* const kTable[] = {
    (const void*)Sum6,         (const void*)CallHost,     (const void*)Nest,
    (const void*)Undefined,    (const void*)Armv7Only,    (const void*)ReadUnmapped,
    (const void*)ReadMisaligned, (const void*)Overflow,   (const void*)JumpToNull,
    (const void*)ThumbTwice,
    (const void*)InvokeArray,  (const void*)DialogProc,   (const void*)HookProc,
    (const void*)&gSendMessage, (const void*)gMessages,   (const void*)&gMessageCount,
    (const void*)&gInitParam,  (const void*)gText,        (const void*)gHook,
    (const void*)&gLevels,
};
