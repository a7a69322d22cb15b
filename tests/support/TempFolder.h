/*
 * Keeps one folder path for the object's lifetime and joins names to it for writing and reading
 * whole files.
 */
#pragma once
// A fresh temporary folder for a test, removed afterwards.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

class TempFolder {
  public:
    TempFolder() {
        // A writable array, because mkdtemp replaces the X's in place.
        char pattern[] = "/tmp/ferrovox-test-XXXXXX";
        path_ = mkdtemp(pattern) ? pattern : "/tmp";
    }
    ~TempFolder() { std::system(("rm -rf '" + path_ + "'").c_str()); }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    std::string write(const std::string& name, const std::string& content) const {
        // The unnamed stream closes at the end of this statement, so the content is flushed before
        // the path is returned.
        std::ofstream(file(name), std::ios::binary) << content;
        return file(name);
    }
    std::string read(const std::string& name) const {
        std::ifstream in(file(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

  private:
    std::string path_;
};
