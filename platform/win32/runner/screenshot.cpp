// A screenshot as PNG: the pixels copied from the window's device context (no message reaches
// the program: it may be busy or stopped), encoded by the host's imaging component (WIC).
#include "platform/win32/runner/screenshot.h"

#include <objbase.h>
#include <wincodec.h>

#include <vector>

#include "platform/win32/runner/runner.h"

namespace win32 {

namespace {

// Releases a COM interface at the end of its scope.
template <class T>
struct ComRef {
  T* p = nullptr;
  ~ComRef() {
    if (p != nullptr) p->Release();
  }
  T** out() { return &p; }
  T* operator->() const { return p; }
};

// 32-bit BGRA rows, top-down, of a rectangle of the device context; empty when it fails.
std::vector<BYTE> CopyPixels(HDC source, int x, int y, int width, int height) {
  std::vector<BYTE> pixels;
  const HDC memory = ::CreateCompatibleDC(source);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const HBITMAP bitmap = ::CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (memory != nullptr && bitmap != nullptr) {
    const HGDIOBJ old = ::SelectObject(memory, bitmap);
    if (::BitBlt(memory, 0, 0, width, height, source, x, y, SRCCOPY)) {
      ::GdiFlush();
      const auto* begin = static_cast<const BYTE*>(bits);
      pixels.assign(begin, begin + static_cast<std::size_t>(width) * height * 4);
      // The copy's fourth byte is undefined: opaque, as the screen is.
      for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 0xFF;
    }
    ::SelectObject(memory, old);
  }
  if (bitmap != nullptr) ::DeleteObject(bitmap);
  if (memory != nullptr) ::DeleteDC(memory);
  return pixels;
}

bool EncodePng(const std::vector<BYTE>& pixels, int width, int height, std::string* png) {
  ComRef<IWICImagingFactory> factory;
  ComRef<IStream> stream;
  ComRef<IWICBitmapEncoder> encoder;
  ComRef<IWICBitmapFrameEncode> frame;
  if (FAILED(::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IWICImagingFactory, reinterpret_cast<void**>(factory.out()))) ||
      FAILED(::CreateStreamOnHGlobal(nullptr, TRUE, stream.out())) ||
      FAILED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.out())) ||
      FAILED(encoder->Initialize(stream.p, WICBitmapEncoderNoCache)) ||
      FAILED(encoder->CreateNewFrame(frame.out(), nullptr)) || FAILED(frame->Initialize(nullptr)) ||
      FAILED(frame->SetSize(width, height))) {
    return false;
  }
  WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
  if (FAILED(frame->SetPixelFormat(&format))) return false;
  // The encoder may ask for another layout; the rows are handed over as they are only when it
  // takes this one, and converted otherwise.
  ComRef<IWICBitmap> source;
  if (FAILED(factory->CreateBitmapFromMemory(width, height, GUID_WICPixelFormat32bppBGRA, width * 4,
                                             static_cast<UINT>(pixels.size()),
                                             const_cast<BYTE*>(pixels.data()), source.out()))) {
    return false;
  }
  ComRef<IWICFormatConverter> converter;
  IWICBitmapSource* rows = source.p;
  if (!IsEqualGUID(format, GUID_WICPixelFormat32bppBGRA)) {
    if (FAILED(factory->CreateFormatConverter(converter.out())) ||
        FAILED(converter->Initialize(source.p, format, WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom))) {
      return false;
    }
    rows = converter.p;
  }
  if (FAILED(frame->WriteSource(rows, nullptr)) || FAILED(frame->Commit()) ||
      FAILED(encoder->Commit())) {
    return false;
  }
  HGLOBAL memory = nullptr;
  if (FAILED(::GetHGlobalFromStream(stream.p, &memory))) return false;
  STATSTG stat{};
  if (FAILED(stream->Stat(&stat, STATFLAG_NONAME))) return false;
  const auto* bytes = static_cast<const char*>(::GlobalLock(memory));
  if (bytes == nullptr) return false;
  png->assign(bytes, static_cast<std::size_t>(stat.cbSize.QuadPart));
  ::GlobalUnlock(memory);
  return true;
}

}  // namespace

runlayer::Result<void> WriteScreenshot(HWND window, int screenWidth, int screenHeight,
                                       const std::string& file) {
  // COM on this thread for the encoder, whichever thread takes the picture.
  const HRESULT com = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  std::vector<BYTE> pixels;
  int width = screenWidth;
  int height = screenHeight;
  if (window != nullptr && ::IsWindow(window)) {
    RECT client{};
    ::GetClientRect(window, &client);
    width = client.right;
    height = client.bottom;
    const HDC dc = ::GetDC(window);
    if (dc != nullptr && width > 0 && height > 0) pixels = CopyPixels(dc, 0, 0, width, height);
    if (dc != nullptr) ::ReleaseDC(window, dc);
  } else {
    // The program's window is gone: the part of the desktop the handset's screen would be.
    const HDC dc = ::GetDC(nullptr);
    if (dc != nullptr) pixels = CopyPixels(dc, 0, 0, width, height);
    if (dc != nullptr) ::ReleaseDC(nullptr, dc);
  }
  std::string png;
  const bool encoded = !pixels.empty() && EncodePng(pixels, width, height, &png);
  if (SUCCEEDED(com)) ::CoUninitialize();
  if (!encoded) {
    return runlayer::Problem{file, 0,
                             pixels.empty() ? "the window's pixels could not be copied"
                                            : "the picture could not be encoded as PNG"};
  }
  return ReplaceOutputFile(file, png);
}

}  // namespace win32
