// Every line marked "forbidden" reaches the system around the platform layer and must fail to
// compile under engine/forbidden.h with a hint towards platform/; no other line may fail.
#include <string>

namespace {

struct Named {  // members named like the forbidden functions stay legal
  int time() const { return 1; }
  int system() const { return 2; }
};

}  // namespace

long slips(char* text, std::FILE* file) {
  long sum = Named{}.time() + Named{}.system();
  file = std::fopen("a", "r");  // forbidden
  file = std::freopen("a", "r", file);  // forbidden
  file = fdopen(3, "r");  // forbidden
  sum += std::fclose(file);  // forbidden
  sum += static_cast<long>(std::fread(text, 1, 1, file));  // forbidden
  sum += static_cast<long>(std::fwrite(text, 1, 1, file));  // forbidden
  auto opener = &std::fopen;  // forbidden
  file = popen("ls", "r");  // forbidden
  sum += pclose(file);  // forbidden
  sum += std::system("ls");  // forbidden
  sum += ::system("ls");  // forbidden
  text = std::getenv("HOME");  // forbidden
  text = secure_getenv("HOME");  // forbidden
  sum += setenv("A", "B", 1);  // forbidden
  sum += unsetenv("A");  // forbidden
  sum += putenv(text);  // forbidden
  sum += clearenv();  // forbidden
  sum += std::time(nullptr);  // forbidden
  sum += time(nullptr);  // forbidden
  sum += std::clock();  // forbidden
  timespec stamp{};
  sum += clock_gettime(CLOCK_MONOTONIC, &stamp);  // forbidden
  sum += std::timespec_get(&stamp, TIME_UTC);  // forbidden
  std::time_t when = 0;
  sum += std::localtime(&when)->tm_year;  // forbidden
  std::tm fields{};
  sum += localtime_r(&when, &fields)->tm_year;  // forbidden
  sum += sleep(1);  // forbidden
  sum += usleep(1);  // forbidden
  sum += nanosleep(&stamp, nullptr);  // forbidden
  std::this_thread::sleep_for(std::chrono::milliseconds(1));  // forbidden
  std::this_thread::sleep_until(std::chrono::steady_clock::now());  // forbidden
  sum += std::chrono::system_clock::now().time_since_epoch().count();  // forbidden
  sum += std::chrono::high_resolution_clock::now().time_since_epoch().count();  // forbidden
  sum += std::chrono::file_clock::now().time_since_epoch().count();  // forbidden
  std::ifstream in("a");  // forbidden
  std::ofstream out("a");  // forbidden
  std::fstream both("a");  // forbidden
  std::wifstream wideIn("a");  // forbidden
  std::basic_ofstream<char> basicOut("a");  // forbidden
  std::filebuf buffer;  // forbidden
  return sum + (opener != nullptr);
}
