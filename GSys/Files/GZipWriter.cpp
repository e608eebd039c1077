#include "GSys/Files/GZipWriter.h"

#include <cstdio>
#include <minizip/zip.h>

#include "GSys/Core/GError.h"
#include "platform/FileReplace.h"
#include "platform/PathResolver.h"

namespace {

// minizip's file functions over a CheckedFile's stream: `stream` is the file.
std::FILE* StreamOf(voidpf stream)
{
    return static_cast<CheckedFile*>(stream)->Stream();
}

voidpf ZipOpen(voidpf file, const void*, int)
{
    return file;
}

uLong ZipRead(voidpf, voidpf stream, void* bytes, uLong size)
{
    return static_cast<uLong>(std::fread(bytes, 1, size, StreamOf(stream)));
}

uLong ZipWrite(voidpf, voidpf stream, const void* bytes, uLong size)
{
    return static_cast<uLong>(std::fwrite(bytes, 1, size, StreamOf(stream)));
}

ZPOS64_T ZipTell(voidpf, voidpf stream)
{
    return static_cast<ZPOS64_T>(ftello(StreamOf(stream)));
}

long ZipSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    const int whence = origin == ZLIB_FILEFUNC_SEEK_CUR ? SEEK_CUR : origin == ZLIB_FILEFUNC_SEEK_END ? SEEK_END : SEEK_SET;
    return fseeko(StreamOf(stream), static_cast<off_t>(offset), whence) == 0 ? 0 : -1;
}

// The file's owner closes it.
int ZipClose(voidpf, voidpf)
{
    return 0;
}

int ZipError(voidpf, voidpf stream)
{
    return std::ferror(StreamOf(stream));
}

}  // namespace

void* GZipWriter_OpenOn(CheckedFile& file)
{
    zlib_filefunc64_def functions{ZipOpen, ZipRead, ZipWrite, ZipTell, ZipSeek, ZipClose, ZipError, &file};
    return zipOpen2_64(file.Target().c_str(), APPEND_STATUS_CREATE, nullptr, &functions);
}

GZipWriter& GZipWriter::Instance()
{
    static GZipWriter writer;
    return writer;
}

void GZipWriter::Open(const char* name)
{
    Close();
    name_ = name;
    failed_ = false;
    file_ = G_MAKE_UNIQUE(CheckedFile);
    if (file_ && file_->Open(PathResolver::instance().forWrite(name), "wb"))
        zip_ = GZipWriter_OpenOn(*file_);
    if (!zip_) {
        Failure(file_ && file_->Error() ? file_->Reason() : "the archive cannot be started");
        file_.reset();
    }
}

GString GZipWriter::Failure(const std::string& reason)
{
    GString message(GSys_Format("GFL_WriteToZip: cannot write %s: %s", name_.c_str(), reason.c_str()));
    if (!failed_)
        GSys_WriteError("%s", message.c_str());
    failed_ = true;
    return message;
}

void GZipWriter::Close()
{
    if (!zip_)
        return;
    const bool finished = zipClose(static_cast<zipFile>(zip_), nullptr) == ZIP_OK;
    zip_ = nullptr;
    if (finished && !failed_) {
        if (!file_->Close())
            Failure(file_->Reason());
    } else {
        Failure(file_->Error() ? file_->Reason() : "the archive cannot be finished");
        file_->Abandon();
    }
    file_.reset();
    collecting_ = false;
    text_.clear();
}

void GZipWriter::BeginText(const char* name)
{
    collecting_ = true;
    entryName_ = name;
    text_.clear();
}

void GZipWriter::AppendText(const char* text, std::size_t length)
{
    text_.append(text, length);
    if (!text_.empty() && (text_.back() == '\n' || text_.back() == '\r')) {
        text_.back() = '\r';
        text_ += '\n';
    }
}

std::optional<GString> GZipWriter::EndText()
{
    zipFile zip = static_cast<zipFile>(zip_);
    zip_fileinfo info{};
    const bool added = zipOpenNewFileInZip(zip, entryName_.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                           Z_DEFLATED, Z_DEFAULT_COMPRESSION) == ZIP_OK &&
                       zipWriteInFileInZip(zip, text_.data(), static_cast<unsigned>(text_.size())) == ZIP_OK;
    const bool closed = zipCloseFileInZip(zip) == ZIP_OK;
    collecting_ = false;
    text_.clear();
    if (added && closed && !failed_)
        return std::nullopt;
    return Failure(file_->Error() ? file_->Reason() : "cannot add " + std::string(entryName_.c_str()));
}
