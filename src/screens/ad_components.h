#pragma once
// Adds the ad moments' scene components (the advertisement page, the cross promotion) to the component
// registry.
void RegisterAdComponents();
