// The plug-in's one process-wide recursive mutex, created on first use. It
// serialises decryption and password dialogues (and the image and slicer
// part readers); recursive because a reader holds it around decrypter calls.
#ifndef VK_DOX_PLUGIN_MUTEX_H
#define VK_DOX_PLUGIN_MUTEX_H

void PluginMutex_Lock();
void PluginMutex_Unlock();

class PluginMutexHold {
public:
  PluginMutexHold() { PluginMutex_Lock(); }
  ~PluginMutexHold() { PluginMutex_Unlock(); }
  PluginMutexHold(const PluginMutexHold&) = delete;
  PluginMutexHold& operator=(const PluginMutexHold&) = delete;
};

#endif
