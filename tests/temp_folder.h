// A fresh folder as the working directory for the length of a test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace test {

// Lets a test read and write files by bare relative names: SetUp creates an empty directory and
// moves the process into it, and TearDown moves back and deletes it.
class TempFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        old_ = std::filesystem::current_path();
        // A new folder of a random name in the system's temporary folder.
        std::random_device random;
        for (int attempt = 0; attempt < 100 && dir_.empty(); ++attempt) {
            const auto candidate =
                std::filesystem::temp_directory_path() / ("vaduvadoz-test-" + std::to_string(random()));
            std::error_code error;
            // False also when the name already exists, so a clash leaves dir_ empty and the loop
            // draws another.
            if (std::filesystem::create_directory(candidate, error)) dir_ = candidate;
        }
        // Failing here returns before the directory changes, and gtest skips the test body.
        ASSERT_FALSE(dir_.empty());
        std::filesystem::current_path(dir_);
    }
    void TearDown() override
    {
        // Leave first, as Windows will not remove a process's current directory.
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
    }
    static std::vector<uint8_t> ReadBytes(const std::filesystem::path& path)
    {
        // A file that cannot be opened gives an empty vector.
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    std::filesystem::path old_;
    std::filesystem::path dir_;
};

}  // namespace test
