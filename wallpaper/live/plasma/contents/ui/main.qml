// The Dayvane calendar page on the desktop itself, as Plasma's wallpaper: the picture of the last
// set beneath, and the page over it once it has loaded, finished as its picture is (live.js, from
// the companion's own scripts). Today's colour and the events stay true: the page is loaded anew
// at midnight, and whenever a set gives it a new address. Written by dayvane-wallpaper.
import QtQuick 2.15
import QtWebEngine 1.10

Item {
    id: root

    readonly property string picture: wallpaper.configuration.Image
    readonly property string page: wallpaper.configuration.Page

    // The address without its options: the one the page may show.
    function fileOf(address) {
        return String(address).split(/[?#]/)[0];
    }

    function untilMidnight() {
        const now = new Date();
        const next = new Date(now.getFullYear(), now.getMonth(), now.getDate() + 1, 0, 0, 1);
        return next - now;
    }

    Image {
        anchors.fill: parent
        source: root.picture
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
    }

    WebEngineView {
        id: view

        property bool loaded: false

        anchors.fill: parent
        visible: loaded
        url: root.page
        backgroundColor: "transparent"
        settings.javascriptCanOpenWindows: false
        settings.localContentCanAccessRemoteUrls: false
        settings.errorPageEnabled: false
        settings.pluginsEnabled: false
        settings.showScrollBars: false
        userScripts: [
            WebEngineScript {
                name: "dayvane-live"
                injectionPoint: WebEngineScript.DocumentCreation
                worldId: WebEngineScript.MainWorld
                sourceUrl: Qt.resolvedUrl("live.js")
            }
        ]
        onLoadingChanged: {
            if (loadRequest.status === WebEngineView.LoadSucceededStatus)
                loaded = true;
        }
        // No dialog opens on the desktop: the page's wrong-month alert among them.
        onJavaScriptDialogRequested: {
            request.accepted = true;
            request.dialogReject();
        }
        onContextMenuRequested: request.accepted = true
        onNavigationRequested: {
            if (root.fileOf(request.url) !== root.fileOf(root.page))
                request.action = WebEngineNavigationRequest.IgnoreRequest;
        }
    }

    Timer {
        running: true
        interval: root.untilMidnight()
        onTriggered: {
            view.reload();
            interval = root.untilMidnight();
            restart();
        }
    }
}
