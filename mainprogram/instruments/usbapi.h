#pragma once
// The libusb entry points the USB transports use, in one table, so that
// tests can put a fake USB layer (simulated devices with their endpoints)
// where libusb talks to the kernel. Signatures are libusb's own.

#include <libusb.h>

struct LibusbApi {
    int (*init)(libusb_context **context) = nullptr;
    void (*exit)(libusb_context *context) = nullptr;
    libusb_device_handle *(*openDeviceWithVidPid)(libusb_context *context, uint16_t vendorId,
                                                  uint16_t productId) = nullptr;
    int (*setAutoDetachKernelDriver)(libusb_device_handle *handle, int enable) = nullptr;
    int (*claimInterface)(libusb_device_handle *handle, int interfaceNumber) = nullptr;
    int (*releaseInterface)(libusb_device_handle *handle, int interfaceNumber) = nullptr;
    void (*close)(libusb_device_handle *handle) = nullptr;
    libusb_device *(*getDevice)(libusb_device_handle *handle) = nullptr;
    int (*getActiveConfigDescriptor)(libusb_device *device, libusb_config_descriptor **config) = nullptr;
    void (*freeConfigDescriptor)(libusb_config_descriptor *config) = nullptr;
    int (*interruptTransfer)(libusb_device_handle *handle, unsigned char endpoint, unsigned char *data, int length,
                             int *transferred, unsigned int timeoutMs) = nullptr;
    int (*bulkTransfer)(libusb_device_handle *handle, unsigned char endpoint, unsigned char *data, int length,
                        int *transferred, unsigned int timeoutMs) = nullptr;
};

// The table in use: libusb's own unless a test installed another (nullptr
// restores libusb's). The caller keeps ownership.
const LibusbApi &libusbApi();
void setLibusbApi(const LibusbApi *api);
