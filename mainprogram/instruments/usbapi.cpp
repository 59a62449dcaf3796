/*
 * Fills a table with libusb's own entry points once and serves it through ApiTable, whose get and
 * install calls libusbApi() and setLibusbApi() pass on unchanged, with SystemLibusbApi as the
 * default.
 */
#include "mainprogram/instruments/usbapi.h"

#include "mainprogram/instruments/apitable.h"

namespace {

const LibusbApi &SystemLibusbApi()
{
    // A function-local static is built once, on the first call, so every caller gets the same
    // table; all twelve entries are set, so none stays nullptr.
    static const LibusbApi api = [] {
        LibusbApi a;
        a.init = &libusb_init;
        a.exit = &libusb_exit;
        a.openDeviceWithVidPid = &libusb_open_device_with_vid_pid;
        a.setAutoDetachKernelDriver = &libusb_set_auto_detach_kernel_driver;
        a.claimInterface = &libusb_claim_interface;
        a.releaseInterface = &libusb_release_interface;
        a.close = &libusb_close;
        a.getDevice = &libusb_get_device;
        a.getActiveConfigDescriptor = &libusb_get_active_config_descriptor;
        a.freeConfigDescriptor = &libusb_free_config_descriptor;
        a.interruptTransfer = &libusb_interrupt_transfer;
        a.bulkTransfer = &libusb_bulk_transfer;
        return a;
    }();
    return api;
}

using Installed = ApiTable<LibusbApi, &SystemLibusbApi>;

} // namespace

const LibusbApi &libusbApi()
{
    return Installed::get();
}

void setLibusbApi(const LibusbApi *api)
{
    Installed::install(api);
}
