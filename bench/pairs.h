// Each timing of ours is registered with the LAPACK timing it is set
// against; after the run the summary prints every pair and its ratio.
#pragma once

#include <string>
#include <vector>

struct BenchPair {
    std::string label;
    std::string ours;  // benchmark name of our code
    std::string lapack;  // benchmark name of the LAPACK side
};

// Adds the eigen solver pairs at every order of BenchOrders.
void registerEigenBenchmarks(std::vector<BenchPair>& pairs);
// Adds covtune's and partune's whole searches on thirty traits.
void registerSearchBenchmarks(std::vector<BenchPair>& pairs);
