"""What the fixture makers share: the namespace declarations of the flat
OpenDocument files they have LibreOffice save as fixtures."""

NAMESPACES = {
    'office': 'urn:oasis:names:tc:opendocument:xmlns:office:1.0',
    'draw': 'urn:oasis:names:tc:opendocument:xmlns:drawing:1.0',
    'svg': 'urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0',
    'style': 'urn:oasis:names:tc:opendocument:xmlns:style:1.0',
    'fo': 'urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0',
    'text': 'urn:oasis:names:tc:opendocument:xmlns:text:1.0',
    'table': 'urn:oasis:names:tc:opendocument:xmlns:table:1.0',
    'presentation': 'urn:oasis:names:tc:opendocument:xmlns:presentation:1.0',
    'xlink': 'http://www.w3.org/1999/xlink',
}


def namespaces(*prefixes, version='1.3'):
    """The xmlns attributes of these prefixes, in this order, then office:version."""
    return ' '.join(f'xmlns:{prefix}="{NAMESPACES[prefix]}"' for prefix in prefixes) + \
        f' office:version="{version}"'
