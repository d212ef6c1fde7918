#include "platform/picture_files_win.h"

#include <wincodec.h>

#include <cstring>
#include <optional>
#include <string_view>

#include "base/file_write_win.h"
#include "base/gbk_text_win.h"
#include "base/gdi_win.h"
#include "platform/system_functions_win.h"
#include "platform/whole_file_win.h"

namespace qelvo {
namespace {

// An apartment for this thread, entered at its first picture and kept for the
// thread's life: a search looks many times a second, and entering and leaving
// COM each time would cost more than the search.
bool comReadyOnThisThread() {
  struct Apartment {
    bool usable = false;
    bool entered = false;
    Apartment() {
      const ComFunctions& com = comFunctions();
      if (!com.usable) return;
      const HRESULT hr = com.CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
      entered = SUCCEEDED(hr);
      usable = entered || hr == RPC_E_CHANGED_MODE;  // the thread is in the other kind: COM works too
    }
    ~Apartment() {
      if (entered) comFunctions().CoUninitialize();
    }
  };
  thread_local Apartment apartment;
  return apartment.usable;
}

ComPtr<IWICImagingFactory> imagingFactory() {
  if (!comReadyOnThisThread()) return {};
  IWICImagingFactory* factory = nullptr;
  comFunctions().CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                  reinterpret_cast<void**>(&factory));
  return ComPtr<IWICImagingFactory>(factory);
}

uint32_t bigEndian32(const unsigned char* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
uint32_t littleEndian32(const unsigned char* p) {
  return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// The size a PNG or BMP file's header gives, read by us before any decoder sees
// the file: some decoders take in the whole picture as they open it, and a
// header may claim a size no memory holds. None for any other file.
std::optional<SIZE> headerSize(HANDLE file) {
  unsigned char head[26] = {};
  DWORD read = 0;
  if (!ReadFile(file, head, sizeof head, &read, nullptr) || read != sizeof head) return std::nullopt;
  if (std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0 && std::memcmp(head + 12, "IHDR", 4) == 0) {
    const uint32_t width = bigEndian32(head + 16);
    const uint32_t height = bigEndian32(head + 20);
    if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu) return std::nullopt;
    return SIZE{LONG(width), LONG(height)};
  }
  if (head[0] == 'B' && head[1] == 'M') {
    const uint32_t headerBytes = littleEndian32(head + 14);
    if (headerBytes == 12) return SIZE{LONG(head[18] | head[19] << 8), LONG(head[20] | head[21] << 8)};
    if (headerBytes < 40) return std::nullopt;
    const auto width = static_cast<int32_t>(littleEndian32(head + 18));
    const auto height = static_cast<int32_t>(littleEndian32(head + 22));  // below 0: rows top-down
    if (width <= 0 || height == 0 || height == INT32_MIN) return std::nullopt;
    return SIZE{width, height < 0 ? -height : height};
  }
  return std::nullopt;
}

// The first frame of a file, and what it is.
struct OpenedPicture {
  PictureFileStatus status = PictureFileStatus::Missing;
  UniqueFileHandle file;  // held while the frame is read
  ComPtr<IWICImagingFactory> factory;
  ComPtr<IWICBitmapFrameDecode> frame;
  UINT width = 0, height = 0;
};

OpenedPicture openPicture(const std::wstring& path) {
  OpenedPicture opened;
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return opened;
  opened.status = PictureFileStatus::NotAPicture;
  // Only a file on a disk: a name such as COM1 or NUL is a device in every
  // folder, and reading one could wait for ever.
  opened.file.reset(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!opened.file || GetFileType(opened.file.get()) != FILE_TYPE_DISK) return opened;
  const std::optional<SIZE> claimed = headerSize(opened.file.get());
  if (!claimed) return opened;
  if (claimed->cx > kMostPictureSide || claimed->cy > kMostPictureSide) {
    opened.status = PictureFileStatus::TooLarge;
    return opened;
  }
  SetFilePointer(opened.file.get(), 0, nullptr, FILE_BEGIN);
  opened.factory = imagingFactory();
  if (!opened.factory) return opened;
  IWICBitmapDecoder* decoderRaw = nullptr;
  if (FAILED(opened.factory.get()->CreateDecoderFromFileHandle(reinterpret_cast<ULONG_PTR>(opened.file.get()),
                                                               nullptr, WICDecodeMetadataCacheOnDemand, &decoderRaw)))
    return opened;
  const ComPtr<IWICBitmapDecoder> decoder(decoderRaw);
  IWICBitmapFrameDecode* frameRaw = nullptr;
  if (FAILED(decoder.get()->GetFrame(0, &frameRaw))) return opened;
  opened.frame.reset(frameRaw);
  // The decoder's size is the header's, or the file is not what it claims.
  if (FAILED(opened.frame.get()->GetSize(&opened.width, &opened.height)) || LONG(opened.width) != claimed->cx ||
      LONG(opened.height) != claimed->cy)
    return opened;
  opened.status = PictureFileStatus::Read;
  return opened;
}

}  // namespace

std::wstring picturePath(std::string_view gbkName) {
  return std::wstring(kPictureFolder) + L"\\" + widen(gbkName);
}

std::optional<PictureState> problemOf(PictureFileStatus status) {
  switch (status) {
    case PictureFileStatus::Read:
      break;
    case PictureFileStatus::Missing:
      return PictureState::Missing;
    case PictureFileStatus::NotAPicture:
      return PictureState::NotAPicture;
    case PictureFileStatus::TooLarge:
      return PictureState::TooLarge;
  }
  return std::nullopt;
}

PictureFileStatus checkPictureFile(const std::wstring& path) { return openPicture(path).status; }

PictureFile readPictureFile(const std::wstring& path) {
  OpenedPicture opened = openPicture(path);
  PictureFile file{opened.status, {}};
  if (opened.status != PictureFileStatus::Read) return file;
  file.status = PictureFileStatus::NotAPicture;  // until every pixel is in
  IWICFormatConverter* converterRaw = nullptr;
  if (FAILED(opened.factory.get()->CreateFormatConverter(&converterRaw))) return file;
  const ComPtr<IWICFormatConverter> converter(converterRaw);
  // Alpha, where the file has it, is left out: the screen has none to compare.
  if (FAILED(converter.get()->Initialize(opened.frame.get(), GUID_WICPixelFormat32bppBGR, WICBitmapDitherTypeNone,
                                         nullptr, 0.0, WICBitmapPaletteTypeCustom)))
    return file;
  Picture picture;
  picture.width = static_cast<int32_t>(opened.width);
  picture.height = static_cast<int32_t>(opened.height);
  picture.pixels.resize(size_t{opened.width} * opened.height);
  const UINT stride = opened.width * 4;
  if (FAILED(converter.get()->CopyPixels(nullptr, stride, stride * opened.height,
                                         reinterpret_cast<BYTE*>(picture.pixels.data()))))
    return file;
  for (uint32_t& pixel : picture.pixels) pixel &= 0xFFFFFFu;
  file.status = PictureFileStatus::Read;
  file.picture = std::move(picture);
  return file;
}

LineReading readLineAndItsPicture(std::string_view gbkLine) {
  const RecognisedLine step = recogniseLine(gbkLine);
  LineReading reading = describeStep(step);
  if (!isPictureKind(step.kind) || step.fault != LineFault::None) return reading;
  const std::optional<PictureState> problem = problemOf(checkPictureFile(picturePath(step.picture)));
  if (!problem) return reading;
  reading.text += "；注意：" + pictureProblemText(step.picture, *problem);
  return reading;
}

PictureWrite writePngFile(const std::wstring& path, const PixelView& pixels, bool replace) {
  if (!replace && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return PictureWrite::Exists;
  // A picture no line could read back is not written.
  if (pixels.width <= 0 || pixels.height <= 0 || pixels.width > kMostPictureSide || pixels.height > kMostPictureSide)
    return PictureWrite::Failed;
  const ComPtr<IWICImagingFactory> factory = imagingFactory();
  if (!factory) return PictureWrite::Failed;

  // Encoded into memory first, then put in place whole: a PNG is never larger
  // than its raw rows plus the format's few bytes per row and block.
  const size_t raw = size_t(pixels.width) * 4 * size_t(pixels.height);
  std::string encoded(raw + size_t(pixels.height) * 8 + 65536, '\0');
  IWICStream* streamRaw = nullptr;
  if (FAILED(factory.get()->CreateStream(&streamRaw))) return PictureWrite::Failed;
  const ComPtr<IWICStream> stream(streamRaw);
  if (FAILED(stream.get()->InitializeFromMemory(reinterpret_cast<BYTE*>(encoded.data()),
                                                static_cast<DWORD>(encoded.size()))))
    return PictureWrite::Failed;
  IWICBitmapEncoder* encoderRaw = nullptr;
  if (FAILED(factory.get()->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoderRaw))) return PictureWrite::Failed;
  const ComPtr<IWICBitmapEncoder> encoder(encoderRaw);
  if (FAILED(encoder.get()->Initialize(stream.get(), WICBitmapEncoderNoCache))) return PictureWrite::Failed;
  IWICBitmapFrameEncode* frameRaw = nullptr;
  if (FAILED(encoder.get()->CreateNewFrame(&frameRaw, nullptr))) return PictureWrite::Failed;
  const ComPtr<IWICBitmapFrameEncode> frame(frameRaw);
  WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
  if (FAILED(frame.get()->Initialize(nullptr)) ||
      FAILED(frame.get()->SetSize(static_cast<UINT>(pixels.width), static_cast<UINT>(pixels.height))) ||
      FAILED(frame.get()->SetPixelFormat(&format)))
    return PictureWrite::Failed;
  // Rows as the encoder asked for them: 24-bit BGR, or our 32-bit BGRX.
  const bool packed = IsEqualGUID(format, GUID_WICPixelFormat24bppBGR);
  if (!packed && !IsEqualGUID(format, GUID_WICPixelFormat32bppBGR)) return PictureWrite::Failed;
  const UINT rowBytes = static_cast<UINT>(pixels.width) * (packed ? 3 : 4);
  std::string row(rowBytes, '\0');
  for (int32_t y = 0; y < pixels.height; ++y) {
    for (int32_t x = 0; x < pixels.width; ++x) {
      const uint32_t pixel = pixels.at(x, y);
      char* out = row.data() + size_t(x) * (packed ? 3 : 4);
      out[0] = static_cast<char>(pixel & 0xFF);
      out[1] = static_cast<char>((pixel >> 8) & 0xFF);
      out[2] = static_cast<char>((pixel >> 16) & 0xFF);
      if (!packed) out[3] = 0;
    }
    if (FAILED(frame.get()->WritePixels(1, rowBytes, rowBytes, reinterpret_cast<BYTE*>(row.data()))))
      return PictureWrite::Failed;
  }
  if (FAILED(frame.get()->Commit()) || FAILED(encoder.get()->Commit())) return PictureWrite::Failed;
  ULARGE_INTEGER size{};
  if (FAILED(stream.get()->Seek(LARGE_INTEGER{}, STREAM_SEEK_CUR, &size)) || size.QuadPart > encoded.size())
    return PictureWrite::Failed;
  encoded.resize(static_cast<size_t>(size.QuadPart));

  if (replace) return replaceWholeFile(path, encoded) ? PictureWrite::Written : PictureWrite::Failed;
  // A file that appeared since the first look is still not overwritten.
  const UniqueFileHandle file(
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return GetLastError() == ERROR_FILE_EXISTS ? PictureWrite::Exists : PictureWrite::Failed;
  if (writeWholeFile(file.get(), encoded)) return PictureWrite::Written;
  DeleteFileW(path.c_str());
  return PictureWrite::Failed;
}

bool ScreenCapture::capture() {
  taken_ = false;
  const int32_t left = GetSystemMetrics(SM_XVIRTUALSCREEN);
  const int32_t top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  const int32_t width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
  const int32_t height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
  const WindowDC screen(nullptr);
  if (!screen.get() || width <= 0 || height <= 0) return false;
  // The same section serves every capture while the screen keeps its size.
  if (!bitmap_ || width != width_ || height != height_) {
    void* bits = nullptr;
    bitmap_ = createPixels(screen.get(), width, height, &bits);
    bits_ = bitmap_ ? static_cast<const uint32_t*>(bits) : nullptr;
    width_ = bitmap_ ? width : 0;
    height_ = bitmap_ ? height : 0;
    if (!bitmap_) return false;
  }
  left_ = left;
  top_ = top;
  const MemoryDC memory(screen.get());
  const SelectedObject selected(memory.get(), bitmap_.get());
  // Layered windows (menus, fading windows) are on the screen a user sees too.
  taken_ = selected && BitBlt(memory.get(), 0, 0, width, height, screen.get(), left, top, SRCCOPY | CAPTUREBLT);
  GdiFlush();
  return taken_;
}

PixelView ScreenCapture::view() const {
  if (!taken_) return {};
  return {bits_, width_, height_, width_};
}

}  // namespace qelvo
